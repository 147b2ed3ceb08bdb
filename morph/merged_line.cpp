/*
 * Handles the rarer steps of building a merged line: moving a held line out of the output's
 * window, putting a switch before it, handing it over, and writing expressions from numbers' exact
 * forms. MergedLine writes at o_, between start_ and lim_, and a null o_ makes its writing calls
 * do nothing. A spilled line lives in the current thread's ThreadText, which therefore serves one
 * such line at a time.
 */
#include "morph/merged_line.hpp"

#include <algorithm>


namespace scenetween {
namespace {

// The current thread's ThreadText: a plain pointer, which has no
// destructor to register.
thread_local ThreadText* current_text = nullptr;

}  // namespace

// Scopes nest: the pointer in force before is put back at the end, so they must end in reverse
// order, on the thread that made them.
ThreadTextScope::ThreadTextScope(ThreadText& text) : before_(current_text) {
  current_text = &text;
}

ThreadTextScope::~ThreadTextScope() { current_text = before_; }

ThreadText& thread_text() {
  if (current_text) [[likely]]
    return *current_text;
  thread_local ThreadText own;
  current_text = &own;
  return own;
}

void MergedLine::grow(std::size_t n) {
  // Taken before the resize, which can move the bytes start_ points to; the pointers are rebuilt
  // from this offset.
  std::size_t used = static_cast<std::size_t>(o_ - start_);
  std::string& spill = thread_text().spill;
  std::size_t size = std::max(2 * (used + n), 4 * window);
  if (spilled_) {
    spill.resize(size);
  } else {
    spill.resize(size);
    std::memcpy(spill.data(), start_, used);
    spilled_ = true;
  }
  start_ = spill.data();
  o_ = start_ + used;
  lim_ = start_ + spill.size();
}

void MergedLine::open_switch(std::string& prefix) {
  if (!o_) return;
  // Copied out first, as the switch's opening line overwrites these bytes.
  prefix.assign(start_, static_cast<std::size_t>(o_ - start_));
  o_ = start_;
  text(clock_.switch_if);
  text(prefix);
}

void MergedLine::finish() {
  if (!o_) return;
  auto n = static_cast<std::size_t>(o_ - start_);
  if (spilled_) out_->put(std::string_view(start_, n));  // the window was never committed
  else out_->commit(n);
  o_ = nullptr;
}

void MergedLine::long_expression(std::string_view a, std::string_view as_printed,
                                 std::string_view b, std::string_view bs_printed, bool plus) {
  std::string s(expression_room(a.size(), b.size()) + clock_.extra_room(), '\0');
  char* end = put_expression<true>(s.data(), a, as_printed, b, bs_printed, plus, clock_);
  s.resize(static_cast<std::size_t>(end - s.data()));
  text(s);
}

namespace {

[[gnu::always_inline]] inline char* put_number(char* o, const ExactNumber& n) {
  *o = '-';
  // Steps past the '-' only when minus is 1; at 0 the next byte written replaces it.
  o += n.minus;
  o = detail::copy(o, n.whole);
  *o++ = '.';
  o = detail::copy(o, n.decimals);
  copy_short(o, "0000000000000000", n.zeros);  // at most six: no call
  return o + n.zeros;
}

// put_exact_expression for POV-Ray's clock (clock null) or another.
char* exact_expression(char* o, std::string_view a, std::string_view b, bool plus,
                       const ClockText* clock) {
  ExactNumber x, y;
  // Both were accepted as numbers already.
  exact_number(a, x);
  exact_number(b, y);
  double xv, yv;
  // xv and yv are read only after both exact_value calls succeed; a failure selects the blended
  // form.
  bool glides = exact_value(x, a, xv) && exact_value(y, b, yv) && glides_exactly(xv, yv);
  *o = '+';
  o += plus;
  o = detail::literal(o, " (");
  o = put_number(o, x);
  if (!glides) {
    o = clock ? detail::copy(o, clock->blend_middle) : detail::literal(o, "*(1-clock)+");
    o = put_number(o, y);
    return clock ? detail::copy(o, clock->blend_end) : detail::literal(o, "*clock) ");
  }
  // x is written twice, hence 2 * a in expression_room; its 36 is 15 bytes of fixed text, the
  // leading '+' included, and 3 * 7 for the exact forms.
  o = detail::literal(o, "+(");
  o = put_number(o, y);
  *o++ = '-';
  o = put_number(o, x);
  return clock ? detail::copy(o, clock->expression_end) : detail::literal(o, ")*clock) ");
}

}  // namespace

char* detail::put_exact_expression(char* o, std::string_view a, std::string_view b, bool plus,
                                   const ClockText& clock) {
  return exact_expression(o, a, b, plus, &clock);
}

char* detail::put_exact_expression(char* o, std::string_view a, std::string_view b, bool plus) {
  return exact_expression(o, a, b, plus, nullptr);
}

}  // namespace scenetween

/*
 * Out-of-line parts of writing a merged line: the rarer paths that the inline methods fall back
 * on. A held line starts in the output's window and moves to a per-thread buffer when it outgrows
 * it, so a switch can still go in front of it. Finishing then either commits the window or puts
 * the buffer's text.
 */
#include "morph/merged_line.hpp"

#include <algorithm>


namespace scenetween {
namespace {

// A held line that outgrows the output's window; one a thread, kept for
// the next such line.
std::string& spill_buffer() {
  thread_local std::string buffer;
  return buffer;
}

}  // namespace

void MergedLine::grow(std::size_t n) {
  std::size_t used = static_cast<std::size_t>(o_ - start_);
  std::string& spill = spill_buffer();
  std::size_t size = std::max(2 * (used + n), 4 * window);
  if (spilled_) {
    // Resizing keeps the bytes already written but may move them, so all three pointers are set
    // again below.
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
  // Copied out first, because the opening line is written over these same bytes.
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
  // Null turns later writes, and a second finish, into no-ops.
  o_ = nullptr;
}

void MergedLine::long_expression(std::string_view a, std::string_view as_printed,
                                 std::string_view b, std::string_view bs_printed, bool plus) {
  std::string s(expression_room(a.size(), b.size()) + clock_.extra_room(), '\0');
  char* end = put_expression<true>(s.data(), a, as_printed, b, bs_printed, plus, clock_);
  s.resize(static_cast<std::size_t>(end - s.data()));
  text(s);
}

char* detail::put_exact_expression(char* o, std::string_view a, std::string_view b, bool plus,
                                   std::string_view end) {
  ExactNumber x, y;
  // Both were accepted as numbers already.
  exact_number(a, x);
  exact_number(b, y);
  auto number = [&o](const ExactNumber& n) {
    *o = '-';
    // Steps past the '-' only for a negative number; otherwise the next byte written replaces it.
    // So 5 and 7 give " (5.000000+(7.000000-5.000000)*clock) ".
    o += n.minus;
    o = copy(o, n.whole);
    *o++ = '.';
    o = copy(o, n.decimals);
    std::memset(o, '0', n.zeros);
    o += n.zeros;
  };
  *o = '+';
  o += plus;
  o = literal(o, " (");
  number(x);
  o = literal(o, "+(");
  number(y);
  *o++ = '-';
  number(x);
  return copy(o, end);
}

char* detail::put_exact_expression(char* o, std::string_view a, std::string_view b, bool plus) {
  return put_exact_expression(o, a, b, plus, ")*clock) ");
}

}  // namespace scenetween

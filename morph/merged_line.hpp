// The text of a merged line: tokens back to back, the expressions of the
// differing numbers, and, where the walk of a pair ends early, a switch.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "morph/clock.hpp"
#include "morph/number.hpp"
#include "scene/tokens.hpp"
#include "scene/writer.hpp"

namespace scenetween {

namespace detail {

template <std::size_t N>
inline char* literal(char* o, const char (&s)[N]) {
  std::memcpy(o, s, N - 1);
  return o + N - 1;
}
inline char* copy(char* o, std::string_view s) {
  copy_short(o, s.data(), s.size());
  return o + s.size();
}

// The expression written from the numbers' exact forms, for POV-Ray's
// clock or (with clock) another name.
char* put_exact_expression(char* o, std::string_view a, std::string_view b, bool plus,
                           const ClockText& clock);
char* put_exact_expression(char* o, std::string_view a, std::string_view b, bool plus);

}  // namespace detail

// The most bytes the expression of numbers whose texts are a and b bytes
// long takes, in either form, with POV-Ray's clock (a ClockText's
// extra_room() more with another name): a number's exact form is at most
// seven bytes longer than its text ("5" is "5.000000").
constexpr std::size_t expression_room(std::size_t a, std::size_t b) { return 36 + 2 * a + b; }

// Writes the expression of numbers a and b that both print as they stand
// (detail::printed_form, 8 to 16 bytes each) at o, as put_expression does:
// " (a+(b-a)*clock) " where glides, else " (a*(1-clock)+b*clock) ".
template <bool custom = false>
[[gnu::always_inline]] inline char* put_printed_expression(char* o, std::string_view a,
                                                           std::string_view b, bool glides,
                                                           bool plus, const ClockText& clock) {
  const std::size_t na = a.size(), nb = b.size();
  *o = '+';
  o += plus;  // no branch on a sign
  o = detail::literal(o, " (");
  copy_8_to_16(o, a.data(), na);
  o += na;
  if (!glides) {
    if constexpr (custom) {
      o = detail::copy(o, clock.blend_middle);
      copy_8_to_16(o, b.data(), nb);
      return detail::copy(o + nb, clock.blend_end);
    }
    o = detail::literal(o, "*(1-clock)+");
    copy_8_to_16(o, b.data(), nb);
    return detail::literal(o + nb, "*clock) ");
  }
  o = detail::literal(o, "+(");
  copy_8_to_16(o, b.data(), nb);
  o[nb] = '-';
  o += nb + 1;
  copy_8_to_16(o, a.data(), na);
  o += na;
  if constexpr (custom) {
    if (!clock.end_in_block) return detail::copy(o, clock.expression_end);
    std::memcpy(o, clock.end_block, sizeof clock.end_block);
    return o + clock.expression_end.size();
  }
  return detail::literal(o, ")*clock) ");
}

// Writes " (a+(b-a)*clock) " at o, after a "+" when the number subtracts,
// and returns its end; o has expression_room bytes. Where that is not a
// and b exactly at clock 0 and 1 in POV-Ray's doubles (glides_exactly), it
// writes " (a*(1-clock)+b*clock) " instead. a and b are the tokens' texts
// and as_printed, bs_printed their numbers as the console prints them;
// where those are the tokens' own texts (most numbers), they are also what
// the expression writes, else the numbers' exact forms are. Made for
// POV-Ray's clock, whose text is a constant here, and for another name
// (custom), whose room o has too.
template <bool custom = false>
[[gnu::always_inline]] inline char* put_expression(char* o, std::string_view a,
                                                   std::string_view as_printed, std::string_view b,
                                                   std::string_view bs_printed, bool plus,
                                                   const ClockText& clock) {
  // Numbers printed as they stand are 8 to 16 bytes ("-1.500000").
  if (as_printed.data() != a.data() || bs_printed.data() != b.data() ||
      ((a.size() - 8) | (b.size() - 8)) > 8) {
    // The call for POV-Ray's clock takes one argument fewer: with all of
    // them in registers, it costs the loops around it nothing.
    if constexpr (custom) return detail::put_exact_expression(o, a, b, plus, clock);
    return detail::put_exact_expression(o, a, b, plus);
  }
  return put_printed_expression<custom>(o, a, b, detail::printed_pair_glides(a, b), plus, clock);
}

// Text buffers of a thread's own, kept from pair to pair: a held line that
// outgrows the output's window, the merged part before a switch's
// branches, the quick path's line where the output has no room for it.
// Each thread that merges pairs (the caller's in run_morph(), each merge
// worker) holds a ThreadTextScope over one for as long as it does. They
// are no thread_local strings: the C library would register each one's
// destructor at its first use, and end the process where that finds no
// memory.
struct ThreadText {
  std::string spill, prefix, scratch;
};

// Makes text the current thread's ThreadText while it lasts.
class ThreadTextScope {
 public:
  explicit ThreadTextScope(ThreadText& text);
  ~ThreadTextScope();
  ThreadTextScope(const ThreadTextScope&) = delete;
  ThreadTextScope& operator=(const ThreadTextScope&) = delete;

 private:
  ThreadText* before_;
};

// The current thread's ThreadText. A thread without a scope (none of the
// tool's: run_morph() and the workers hold one) has a thread_local one
// made at its first use.
ThreadText& thread_text();

// Writes a merged line, keeping the white space that separates words and
// numbers and all white space inside a quoted string. The bytes go straight
// into the output's buffer, through a window of room. A held line stays in
// that window (or, once it outgrows it, in a buffer of the thread's own)
// until it is finished, so that a switch can still be put before it; a line
// that is not held is committed whenever the window is full. Without an
// output (null) it writes nothing. Its expressions and switches follow
// clock.
class MergedLine {
 public:
  MergedLine(Writer* out, bool held, const ClockText& clock)
      : out_(out), held_(held), clock_(clock) {
    if (out_) open();
  }

  // Token t, in_string telling whether a string is open before it.
  void token(const Token& t, bool in_string) {
    if (!o_) return;
    if (in_string) {
      text(t.space);
    } else if (!t.space.empty() && needs_space(last_class_) && needs_space(t.cls)) {
      reserve(1);
      *o_++ = ' ';
    }
    text(t.text);
    last_class_ = t.cls;
  }

  // The expression of two differing numbers, as put_expression writes it.
  void expression(std::string_view a, std::string_view as_printed, std::string_view b,
                  std::string_view bs_printed, bool plus) {
    if (!o_) return;
    std::size_t n = expression_room(a.size(), b.size()) + clock_.extra_room();
    if (n <= window) {
      reserve(n);
      o_ = clock_.standard ? put_expression(o_, a, as_printed, b, bs_printed, plus, clock_)
                           : put_expression<true>(o_, a, as_printed, b, bs_printed, plus, clock_);
    } else {
      long_expression(a, as_printed, b, bs_printed, plus);
    }
    last_class_ = Blank;
  }

  // Text as it is, such as the lines of a switch.
  void text(std::string_view s) {
    if (!o_) return;
    if (s.size() == 1 && o_ != lim_) {  // most tokens: a bracket, a comma
      *o_++ = s[0];
      return;
    }
    if (s.size() > window && !held_) {  // a long token goes on its own
      out_->commit(static_cast<std::size_t>(o_ - start_));
      out_->put(s);
      open();
      return;
    }
    reserve(s.size());
    copy_short(o_, s.data(), s.size());
    o_ += s.size();
  }

  // For a held line: puts the opening line of a switch before what was
  // written, and copies what was written into prefix.
  void open_switch(std::string& prefix);

  CharClass last_class() const { return last_class_; }
  void set_last_class(CharClass c) { last_class_ = c; }

  // The line feed, and the line handed to the output.
  void end() {
    text("\n");
    finish();
  }
  // The line handed to the output as it is.
  void finish();
  // A held line dropped: nothing of it is written.
  void discard() { o_ = nullptr; }

  // Classes between which a space must stay, or two tokens would run into
  // one name or number.
  static bool needs_space(CharClass c) { return c == Word || c == Number || c == Other; }

 private:
  static constexpr std::size_t window = Writer::room_max;

  void open() {
    start_ = o_ = out_->room(window);
    lim_ = o_ + window;
    spilled_ = false;
  }
  // Room for n more bytes.
  void reserve(std::size_t n) {
    if (n <= static_cast<std::size_t>(lim_ - o_)) return;
    if (held_) {
      grow(n);
    } else {
      out_->commit(static_cast<std::size_t>(o_ - start_));
      open();
    }
  }
  void grow(std::size_t n);
  void long_expression(std::string_view a, std::string_view as_printed, std::string_view b,
                       std::string_view bs_printed, bool plus);

  Writer* out_;
  bool held_;
  const ClockText& clock_;
  bool spilled_ = false;   // the held line is in the thread's buffer
  char* start_ = nullptr;  // the line, or what is not yet committed of it
  char* o_ = nullptr;      // null without an output
  char* lim_ = nullptr;
  CharClass last_class_ = Blank;  // of the last token written; Blank if none or an expression
};

}  // namespace scenetween

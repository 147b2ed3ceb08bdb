// The quick path of a differing pair (quick_pair.hpp). The tokens of both
// lines are the same but for the numbers that differ, so the lines are
// compared as bytes, and only the start line is walked, a character at a
// time, to write it as the token walk writes its equal tokens.
//
// quick_merge() is made in two units: quick_pair.cpp for POV-Ray's clock,
// quick_pair_named.cpp for another name. Compiled alone, the common case
// gets the code the compiler gives it without the other: in one unit, the
// compiler inlines less into both, which costs the common case's loops
// about 1% more instructions. The helpers here are each unit's own.
#pragma once

#include "morph/quick_pair.hpp"

#include <algorithm>
#include <cstddef>
#include <string>

#include "morph/merged_line.hpp"
#include "morph/number.hpp"
#include "scene/bytes.hpp"
#include "scene/list_counts.hpp"
#include "scene/tokens.hpp"

namespace scenetween {
namespace {

bool is_number(char c) { return classify_char(c) == Number; }

// A pair of differing numbers: their texts, at1 in line1, and their
// numbers as the console prints them.
struct Span {
  // Plain members, so that an array of them needs no setting up.
  std::size_t at1, a_len, b_len, as_len, bs_len;
  const char *b, *as, *bs;
  // Both numbers print as they stand (as and bs are their texts), and
  // whether their expression glides.
  bool printed, glides;

  std::string_view a_text(const char* s1) const { return {s1 + at1, a_len}; }
  std::string_view b_text() const { return {b, b_len}; }
  std::string_view as_text() const { return {as, as_len}; }
  std::string_view bs_text() const { return {bs, bs_len}; }
};

// Numbers this long at most are merged here; their printed forms fit
// printed_max bytes (a longer one is left to the walk).
constexpr std::size_t text_max = 16;
constexpr std::size_t printed_max = 48;

// What the quick path makes of each byte: white space, a byte it copies,
// or one it leaves to the walk: a byte that may begin a string or a comment
// (a double quote; a slash: a comment, or 1/2), a character the tokenizer
// warns about.
enum Kind : unsigned char { stop, copy, blank };

struct KindTable {
  Kind kind[256];
  KindTable() : kind() {
    for (int b = 0; b < 256; ++b) {
      char c = static_cast<char>(b);
      bool leaves_code = next_state(TextState::code, c) != TextState::code;
      kind[b] = token_space(c) ? blank : classify_char(c) == Other || leaves_code ? stop : copy;
    }
  }
};

// Whether a number of the spans may be a list's count or seed()'s argument
// (list_counts.hpp), which do not glide: out of quick_merge's loops, as
// most lines can hold none.
[[gnu::noinline]] bool spans_may_count(std::string_view line1, const Span* spans,
                                       std::size_t count) {
  if (!may_hold_list_count<true>(line1)) return false;
  for (std::size_t i = 0; i < count; ++i)
    if (may_be_list_count(line1, spans[i].at1)) return true;
  return false;
}

// Made from the class table, which is constant, before main.
const KindTable kinds;

Kind kind_of(char c) { return kinds.kind[static_cast<unsigned char>(c)]; }

// Writes s[from, to) of the start line at o as the walk writes equal
// tokens: white space dropped but one space between words and numbers;
// last is the class of the last token written. Never more than to - from
// bytes. Returns the end, or null at a byte the walk must see.
[[gnu::always_inline]] inline char* put_equal(const char* s, std::size_t from, std::size_t to,
                                              char* o, CharClass& last) {
  bool space = false;
  std::size_t i = from;
  while (i < to) {
    Kind k = kind_of(s[i]);
    if (k == blank) {
      space = true;
      ++i;
      continue;
    }
    // A run without white space goes out as it stands.
    std::size_t j = i;
    while (k == copy && ++j < to) k = kind_of(s[j]);
    if (k == stop) return nullptr;
    if (space && MergedLine::needs_space(last) && MergedLine::needs_space(classify_char(s[i])))
      *o++ = ' ';
    copy_short(o, s + i, j - i);
    o += j - i;
    last = classify_char(s[j - 1]);
    space = false;
    i = j;
  }
  return o;
}

// Room for a merged line that may not fit the output's room, or that is
// written nowhere (no output): one buffer a thread, kept for the next.
char* scratch(std::size_t n) {
  std::string& buffer = thread_text().scratch;
  if (buffer.size() < n) buffer.resize(n);
  return buffer.data();
}

}  // namespace

template <bool named>
bool quick_merge(std::string_view line1, std::string_view line2, Writer* out, Writer& console,
                 PairResult& result, const ClockText& clock) {
  const std::size_t n1 = line1.size(), n2 = line2.size();
  if (n1 == 0 || line1.back() != '\n') return false;
  const char* s1 = line1.data();
  const char* s2 = line2.data();
  // Where the lines part, each time the whole number on both sides, which
  // must move: a number each, standing on its own.
  constexpr std::size_t most = 64;
  Span spans[most];
  char printed[most][2][printed_max];
  std::size_t count = 0;
  // The bytes the merged line takes at most: the start line's (the equal
  // parts never grow) and each expression's room.
  std::size_t room = n1 + 1;
  for (std::size_t i1 = 0, i2 = 0;;) {
    std::size_t k = bytes::common_prefix(s1 + i1, s2 + i2, std::min(n1 - i1, n2 - i2));
    std::size_t a1 = i1 + k, a2 = i2 + k;
    if (a1 == n1 && a2 == n2) break;
    if (count == most) return false;
    std::size_t back = 0;
    while (a1 - back > i1 && is_number(s1[a1 - back - 1])) ++back;
    // A number of sixteen bytes or more is left to the walk.
    std::size_t e1 = short_number_end(s1, n1, a1), e2 = short_number_end(s2, n2, a2);
    if (e1 == no_short_run || e2 == no_short_run) return false;
    Span& s = spans[count];
    s.at1 = a1 - back;
    s.a_len = e1 - s.at1;
    s.b = s2 + a2 - back;
    s.b_len = e2 - (a2 - back);
    std::string_view a = s.a_text(s1), b = s.b_text();
    if (a.empty() || b.empty()) return false;  // not a number on both sides
    // The same number, parted after it ("1," and "1;"): neither side
    // has a Number at the parting.
    if (e1 == a1 && e2 == a2) return false;
    if (a.size() > text_max || b.size() > text_max) return false;
    // The digits of a name or an exponent (chars.hpp), on either side; any
    // e before a number may be an exponent mark.
    if (e1 < n1 && name_char(s1[e1])) return false;  // Gray20x, 1e5
    if (s.at1 > 0) {
      char before = s1[s.at1 - 1];
      if (runs_into_name(before, a[0]) || runs_into_name(before, b[0])) return false;  // Gray20
      if (exponent_letter(before)) return false;                                       // 1.5e-3
    }
    std::string_view as = a, bs = b;
    s.printed = detail::printed_pair(a, b, s.glides) == 3;
    if (!s.printed) {
      printed_token_numbers(a, printed[count][0], b, printed[count][1], as, bs);
      if (as.empty() || bs.empty()) return false;
    }
    s.as = as.data();
    s.as_len = as.size();
    s.bs = bs.data();
    s.bs_len = bs.size();
    room += expression_room(s.a_len, s.b_len);
    ++count;
    i1 = e1;
    i2 = e2;
  }
  if (count == 0 || spans_may_count(line1, spans, count)) return false;
  if constexpr (named) room += count * clock.extra_room();

  // The merged line goes straight into the output's room where it fits.
  const bool direct = out && room <= Writer::room_max;
  char* const start = direct ? out->room(room) : scratch(room);
  char* o = start;
  CharClass last = Blank;  // of the last token written
  std::size_t from = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const Span& s = spans[i];
    o = put_equal(s1, from, s.at1, o, last);
    if (!o) return false;
    // A minus that subtracts: the token before the number, whatever white
    // space stands between, tells.
    bool plus = false;
    if (s1[s.at1] == '-') {
      std::size_t q = s.at1;
      while (q > 0 && token_space(s1[q - 1])) --q;
      plus = minus_subtracts(q > 0 ? classify_char(s1[q - 1]) : Blank);
    }
    o = s.printed ? put_printed_expression<named>(o, s.a_text(s1), s.b_text(), s.glides, plus,
                                                  clock)
                  : put_expression<named>(o, s.a_text(s1), s.as_text(), s.b_text(), s.bs_text(),
                                          plus, clock);
    last = Blank;
    from = s.at1 + s.a_len;
  }
  o = put_equal(s1, from, n1, o, last);
  if (!o) return false;
  *o++ = '\n';
  auto length = static_cast<std::size_t>(o - start);
  if (direct) out->commit(length);
  else if (out) out->put(std::string_view(start, length));

  // The console lines, as many at a time as the console's room holds.
  constexpr std::size_t line_room = numbers_line_room(printed_max);
  for (std::size_t i = 0; i < count;) {
    std::size_t n = std::min(count - i, Writer::room_max / line_room);
    char* const first = console.room(n * line_room);
    char* c = first;
    for (; n > 0; --n, ++i) c = put_numbers(c, spans[i].as_text(), spans[i].bs_text());
    console.commit(static_cast<std::size_t>(c - first));
  }
  result.interpolated = count;
  return true;
}

}  // namespace scenetween

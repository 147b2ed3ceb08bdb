// Tokens: a scene line split into runs of one character class
// (scene/chars.hpp), without warnings and without storing them
// (TokenCursor), and what tells them apart. Pure text: the tokenizer that
// stores a line's tokens and warns on the console is scene/tokenizer.hpp.
#pragma once

#include <bit>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "scene/chars.hpp"

namespace scenetween {

#if defined(__SSE2__)
// The bytes of s[0, 16) that are no Number, as bits, the first lowest.
inline unsigned non_number_bits(const char* s) {
  __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  // '-' to '9' but '/', as the class table has it; bytes from 0x80 on
  // compare as negative, below '-'.
  __m128i from_minus = _mm_cmpgt_epi8(x, _mm_set1_epi8('-' - 1));
  __m128i to_nine = _mm_cmplt_epi8(x, _mm_set1_epi8('9' + 1));
  __m128i slash = _mm_cmpeq_epi8(x, _mm_set1_epi8('/'));
  __m128i number = _mm_andnot_si128(slash, _mm_and_si128(from_minus, to_nine));
  return static_cast<unsigned>(~_mm_movemask_epi8(number)) & 0xFFFF;
}
#endif

// The end of the run of Numbers that starts at i in s[0, n): sixteen bytes
// a step where the text holds them and the machine has SSE2 (every x86-64
// does), else a byte at a time.
[[gnu::always_inline]] inline std::size_t number_run_end(const char* s, std::size_t n,
                                                         std::size_t i) {
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    unsigned others = non_number_bits(s + i);
    if (others != 0) return i + static_cast<std::size_t>(std::countr_zero(others));
  }
#endif
  while (i < n && classify_char(s[i]) == Number) ++i;
  return i;
}

// The end of the run of Numbers that starts at i in s[0, n), where it is
// less than sixteen bytes from i; else no_short_run. With SSE2, one look at
// the sixteen bytes from i or, nearer the end, at the last sixteen of
// s[0, n): nothing past them is read.
constexpr std::size_t no_short_run = static_cast<std::size_t>(-1);
[[gnu::always_inline]] inline std::size_t short_number_end(const char* s, std::size_t n,
                                                           std::size_t i) {
#if defined(__SSE2__)
  if (n >= 16) {
    std::size_t at = i < n - 16 ? i : n - 16;
    unsigned others = non_number_bits(s + at) >> (i - at);
    if (others != 0) return i + static_cast<std::size_t>(std::countr_zero(others));
    return at < i ? n : no_short_run;  // all Numbers up to the end, or sixteen of them
  }
#endif
  std::size_t e = number_run_end(s, n, i);
  return e - i < 16 ? e : no_short_run;
}

// One token of a line. text and space point into the tokenized line and
// stay valid while that text is unchanged; space is the run of white
// space that stood right before the token (empty if none).
struct Token {
  CharClass cls = Other;
  std::string_view text;
  std::string_view space;
};

// Whether token b, right after token a with no white space between, runs
// on from it as POV-Ray reads them: the digits of a name (x1, Gray20; not
// Pos-0.5, whose minus subtracts) or a number's exponent (1e5). Elsewhere
// white space between two tokens changes nothing POV-Ray reads.
constexpr bool runs_on(const Token& a, const Token& b) {
  return (a.cls == Word && b.cls == Number && runs_into_name(a.text.back(), b.text[0])) ||
         (a.cls == Number && b.cls == Word && exponent_letter(b.text[0]));
}

// The tokens of one line. A list is reused line after line; its slots
// only grow, so a steady run allocates nothing.
struct TokenList {
  std::span<const Token> tokens;  // the tokens of the last line, in slots
  std::vector<Token> slots;
};

// Whether tokenize_line (scene/tokenizer.hpp) finds any token in text: whether anything but
// white space stands before the end or a '//'. A quick test, without
// splitting the line.
bool has_tokens(std::string_view text);

// The tokens of a line one at a time, as tokenize_line splits them but
// without warnings and without storing them. The text must stay valid.
class TokenCursor {
 public:
  explicit TokenCursor(std::string_view text);
  // Puts the next token in t; false at the end of the line.
  bool next(Token& t);

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  bool blank_end_;
};

}  // namespace scenetween

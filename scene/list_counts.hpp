// The numbers that say how many items of a list follow: the first number
// in lathe (after its spline type), sor, polygon and sphere_sweep (after
// its spline type), the third in prism (after its sweep and spline types
// and its two heights), and the first in mesh2's vertex_vectors,
// normal_vectors, uv_vectors, texture_list, face_indices, normal_indices
// and uv_indices. Such a count cannot glide while its list switches: at
// every clock the list must be as long as the count says.
//
// A count is told from the tokens before it, back to the keyword, which
// may stand lines before it (vertex_vectors { / 1234, / <...>). The walk of
// a pair looks back only from a differing number, over its own line and,
// where that line starts within a count's words, over the text of each
// scene before the line (whole lines, as much as the reader still holds:
// TextBefore, which the line reader's input is).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "scene/blocks.hpp"
#include "scene/bytes.hpp"
#include "scene/chars.hpp"
#include "scene/text_before.hpp"
#include "scene/tokens.hpp"

namespace scenetween {

// The text of both scenes before a pair of lines, for the look back: as
// given (empty where no look back can be needed, count_may_look_back), or
// asked of what has just read the lines (the inputs), only where needed.
// Where the text before is not at hand (unknown), a number whose line
// starts within what may be a count's words is taken for a count: it
// switches rather than glide.
struct CountReason;
struct ListContext {
  std::string_view before[2];
  TextBefore* inputs[2] = {};
  bool unknown = false;
  // The pair's numbers count or name something (morph/counts.hpp): the
  // first that differs ends the walk as a list's count does.
  const CountReason* counts = nullptr;
};

// Steps back from a number, token by token, over what may stand before a
// count: the keyword, '{', the type words, and for prism the two heights
// (each an expression of numbers, names, operators and round brackets,
// commas within the brackets) and their commas; an array's size after
// the word array (and mixed) and its '[', or the brackets of a size
// before it; /* */ comments (nested) anywhere between them.
class CountMatch {
 public:
  enum Verdict : unsigned char { no, yes, more };
  // Takes the token before the ones taken so far; before is the token
  // before it on its line, or null: a comment's marks are two tokens, '*'
  // (Other) and '/' (Word), with no white space between.
  Verdict step(const Token& t, const Token* before);
  // After yes: whether the keyword is one whose whole list switches with
  // its count where the count differs (sor, lathe: their points must stay
  // in order at every clock, which no glide of some of them keeps).
  bool whole() const { return whole_; }
  // After yes: the number is the argument of seed(), which names a stream
  // of random numbers rather than counts.
  bool seed() const { return seed_; }
  // Whether the text before the line may still tell: not after a '(',
  // as seed() and its argument are told on one line.
  bool looks_back() const { return state_ != paren; }

 private:
  enum State : unsigned char {
    start,        // right before the number
    types,        // after type words (lathe, sphere_sweep)
    brace,        // after '{'
    typed_brace,  // after '{' and type words
    height2,      // prism: after the comma before the count
    height1,      // prism: after the comma between the heights
    prism_types,  // prism: before the heights, after type words
    prism_brace,  // prism: after its '{'
    bracket,      // an array's size: after its '['
    sizes,        // an array's size: in the brackets of a size before it
    paren,        // seed()'s argument: after its '('
  };
  Verdict height(const Token& t);
  State state_ = start;
  unsigned seen_ = 0;    // tokens of the height, or type words, taken in this state
  std::size_t parens_ = 0;    // round brackets of a height closed after the token
  std::size_t comments_ = 0;  // /* */ comments the token stands in
  bool skip_ = false;    // the token is the other half of a comment's mark
  bool whole_ = false;   // the keyword matched switches its whole list
  bool seed_ = false;    // the number is seed()'s argument
};

// Whether the Number at p of a line's tokens t (the stored tokens or a
// long line's) is a list's count; where its line starts within a count's
// words, the text before it in either scene tells. The tokens are taken
// as copies: a long line's may scan the line again to give an earlier one.
// whole: whether the count's keyword switches its whole list (CountMatch::
// whole()); a count whose text before is not at hand is no such one.
bool count_before(CountMatch m, const ListContext& lists, bool& whole);
template <class Tokens>
bool is_list_count(Tokens& t, std::size_t p, const ListContext& lists, bool& whole) {
  CountMatch m;
  whole = false;
  for (std::size_t q = p; q-- > 0;) {
    Token before, at = t[q];
    if (q > 0) before = t[q - 1];
    CountMatch::Verdict v = m.step(at, q > 0 ? &before : nullptr);
    if (v == CountMatch::yes) whole = m.whole();
    if (v != CountMatch::more) return v == CountMatch::yes;
  }
  return m.looks_back() && count_before(m, lists, whole);
}
template <class Tokens>
bool is_list_count(Tokens& t, std::size_t p, const ListContext& lists) {
  bool whole;
  return is_list_count(t, p, lists, whole);
}

// The braces of a whole list's object in one scene, outside strings and
// comments, from its count on: open until the brace before the count
// closes.
class ObjectBraces {
 public:
  // From right after the count, the object's brace open.
  void open() {
    depth_ = 1;
    state_ = TextState::code;
    comments_ = 0;
  }
  bool is_open() const { return depth_ > 0; }
  void close() { depth_ = 0; }
  void feed(std::string_view text);

 private:
  long depth_ = 0;
  TextState state_ = TextState::code;
  std::size_t comments_ = 0;  // /* */ comments open
};

// Where token, a part of line, ends in it (else the line's end): where
// the braces of a count's object are followed from.
inline std::size_t after_token(std::string_view line, std::string_view token) {
  const char* end = token.data() + token.size();
  const char* begin = line.data();
  return end >= begin && end <= begin + line.size() ? static_cast<std::size_t>(end - begin)
                                                    : line.size();
}

// Whether text may name a keyword whose whole list switches with its
// count (sor, lathe): a quick test of its bytes, never false where one
// stands.
inline bool may_name_whole_list(std::string_view text) {
  return text.find("sor") != text.npos || text.find("lathe") != text.npos;
}

// Whether the tokens of line may start within a count's words, so that
// the text before it is needed to tell a count on it: a quick test of its
// first bytes, never false where is_list_count would look back, but for a
// line that starts inside a /* */ comment, which the blocks before it
// tell (Blocks::comments). Asked of every differing pair: most lines open,
// after an indent of spaces, with a '<', a '}' or a '#', which no count's
// words begin with.
bool count_may_look_back_after(std::string_view line, std::size_t i);
inline bool count_may_look_back(std::string_view line) {
  std::size_t i = 0;
  if (line.size() >= 8) {
    std::uint64_t x = bytes::load8(line.data()) ^ (' ' * bytes::ones);
    if (x == 0) {
      i = 8;
    } else {
      i = static_cast<std::size_t>(__builtin_ctzll(x)) / 8;
      char c = line[i];
      if (c == '<' || c == '}' || c == '#') return false;
    }
  }
  return count_may_look_back_after(line, i);
}

// Whether the first number of line, which may start within a count's
// words (count_may_look_back), is a list's count, the text before the line
// in each scene at hand: for the rest of both scenes, which keeps the last
// lines itself.
bool first_number_counts(std::string_view line, const std::string_view (&before)[2]);

// Whether any number of line may be a list's count: whether it may start
// within a count's words (count_may_look_back) or holds a '{' or an array
// size's '['. The quick test of a line before may_be_list_count for each
// of its numbers.
// With seeds, a '(' too, in the same pass: a number of line may be
// seed()'s argument (may_hold_seed()).
template <bool seeds = false>
inline bool may_hold_list_count(std::string_view line) {
  if (count_may_look_back(line)) return true;
  // '{' and '[' differ in one bit (0x20): both found in one pass, with
  // SSE2 sixteen bytes a look, the last look the line's last sixteen. Else
  // bytes from 0x80 on are taken below it, and may say yes where none
  // stands.
  const char* s = line.data();
  std::size_t n = line.size(), i = 0;
#if defined(__SSE2__)
  if (n >= 16) {
    auto brackets = [](const char* p) {
      __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      __m128i x = _mm_or_si128(raw, _mm_set1_epi8(0x20));
      __m128i hit = _mm_cmpeq_epi8(x, _mm_set1_epi8('{'));
      if constexpr (seeds) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(raw, _mm_set1_epi8('(')));
      return _mm_movemask_epi8(hit);
    };
    for (; i + 16 <= n; i += 16)
      if (brackets(s + i) != 0) return true;
    return i < n && brackets(s + n - 16) != 0;
  }
#endif
  for (; i + 8 <= n; i += 8) {
    std::uint64_t raw = bytes::load8(s + i);
    std::uint64_t x = (raw & (0x7F * bytes::ones)) | (0x20 * bytes::ones);
    if (bytes::equal_bytes(x, '{')) return true;
    if (seeds && bytes::equal_bytes(raw, '(')) return true;
  }
  for (; i < n; ++i)
    if ((s[i] | 0x20) == '{' || (seeds && s[i] == '(')) return true;
  return false;
}

// Whether a number of line may be seed()'s argument, which switches as a
// count does: whether it holds a '('. The quick test of a line that
// may_hold_list_count() passed over, before may_be_list_count for each of
// its numbers.
inline bool may_hold_seed(std::string_view line) {
  return std::memchr(line.data(), '(', line.size()) != nullptr;
}

// Whether the number that starts at at in line may be a list's count, from
// the bytes before it: never false where is_list_count could say yes. For
// the quick path, which leaves such a number to the walk.
bool may_be_list_count(std::string_view line, std::size_t at);

// Whether line sizes an array, where before stands before it: the word
// array, then (after blanks) its '['; or the line starts after an array's
// word, before its '{' (array[ / 2] {). A size counts the initializer's
// items as a list's count does: where lines are merged for both branches
// of a switch, such a line is not.
bool sizes_array(const Blocks& before, std::string_view line);

}  // namespace scenetween

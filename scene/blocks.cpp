#include "scene/blocks.hpp"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#define SCENETWEEN_AVX2 1
#include <immintrin.h>
#endif

namespace scenetween {
namespace {

#if defined(SCENETWEEN_AVX2)
// For find_paren_y_or_slash on the processors that have AVX2 (most x86-64
// since 2013): passes over text without a '(', a 'y' or a '/' 64 bytes a
// step and returns where the rest begins: the start scene is passed through
// whole. A byte is looked up by its low four bits in a table holding, for
// each, the one byte sought that has them ('(' 0x28, 'y' 0x79, '/' 0x2F;
// 0xFF, sought under none, for the rest), and is a hit where it equals its
// entry; a byte with the high bit looks up 0, which it never equals.
__attribute__((target("avx2"))) const char* skip_avx2(const char* p, const char* end) {
  const __m256i table = _mm256_setr_epi8(
      -1, -1, -1, -1, -1, -1, -1, -1, '(', 'y', -1, -1, -1, -1, -1, '/',  //
      -1, -1, -1, -1, -1, -1, -1, -1, '(', 'y', -1, -1, -1, -1, -1, '/');
  for (; end - p >= 64; p += 64) {
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    __m256i hits = _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, a), a),
                                   _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, b), b));
    if (!_mm256_testz_si256(hits, hits)) break;  // in these 64 bytes
  }
  return p;
}

bool have_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
#endif

}  // namespace

const char* find_paren_y_or_slash(const char* p, const char* end) {
#if defined(SCENETWEEN_AVX2)
  static const bool avx2 = have_avx2();
  if (avx2) p = skip_avx2(p, end);
#endif
#if defined(__SSE2__)
  const __m128i paren = _mm_set1_epi8('('), y = _mm_set1_epi8('y'), slash = _mm_set1_epi8('/');
  auto hits_in = [&](__m128i x) {
    return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, paren), _mm_cmpeq_epi8(x, y)),
                        _mm_cmpeq_epi8(x, slash));
  };
  for (; end - p >= 32; p += 32) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    if (_mm_movemask_epi8(_mm_or_si128(hits_in(a), hits_in(b))) != 0) break;  // in these 32 bytes
  }
  for (; end - p >= 16; p += 16) {
    int hits = _mm_movemask_epi8(hits_in(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
    if (hits != 0) return p + __builtin_ctz(static_cast<unsigned>(hits));
  }
#endif
  for (; p < end; ++p)
    if (*p == '(' || *p == 'y' || *p == '/') return p;
  return end;
}

namespace {

// The scan's quick way through words: a word character read in code leaves
// the text in code.
constexpr bool words_stay_code() {
  for (int b = 0; b < 256; ++b) {
    char c = static_cast<char>(b);
    if (word_char(c) && next_state(TextState::code, c) != TextState::code) return false;
  }
  return true;
}
static_assert(words_stay_code());

// One character outside strings, comments and words.
void other(Blocks& b, char c) {
  if (b.array == Blocks::named) {
    // array[2][3] {, array mixed[3] {, and the '{' on a later line.
    if (b.depth > 0) {
      if (c == '[') ++b.depth;
      else if (c == ']') --b.depth;
      return;
    }
    if (c == '[') {
      b.depth = 1;
      return;
    }
    if (white_space(c)) return;
    if (c == '{') {
      b.array = Blocks::inside;
      b.depth = 1;
      return;
    }
    b.array = Blocks::none;  // no initializer: a ';', a directive, ...
  }
  if (c == '(') {
    ++b.parens;
  } else if (c == ')') {
    if (b.parens > 0) --b.parens;
  } else if (b.array == Blocks::inside && c == '{') {
    ++b.depth;
  } else if (b.array == Blocks::inside && c == '}') {
    if (--b.depth == 0) b.array = Blocks::none;
  }
}

}  // namespace

void BlockState::end_word() {
  if (word_len_ == 0) return;
  std::string_view w(word_, word_len_ < sizeof word_ ? word_len_ : sizeof word_);
  if (word_len_ > 5) w = {};  // longer than any word that counts
  word_len_ = 0;
  if (blocks_.array == Blocks::named && blocks_.depth == 0 && w != "mixed") {
    blocks_.array = Blocks::none;
  }
  if (blocks_.array == Blocks::none && w == "array") {
    blocks_.array = Blocks::named;
    blocks_.depth = 0;
  }
}

void BlockState::end_line(std::size_t at, std::vector<BlockMark>* marks) {
  end_word();
  if (text_ == TextState::slash) other(blocks_, '/');
  text_ = next_state(text_, '\n');
  if (marks && !(blocks_ == marked_)) {
    marks->push_back({at, blocks_});
    marked_ = blocks_;
  }
}

// The characters s[from, to), one by one.
void BlockState::scan(const char* s, std::size_t from, std::size_t to,
                      std::vector<BlockMark>* marks) {
  if (from == to) return;
  // Locals, which other() cannot touch: kept in registers.
  TextState text = text_;
  std::size_t comments = blocks_.comments;
  for (std::size_t i = from; i < to; ++i) {
    char c = s[i];
    if (c == '\n') {
      text_ = text;
      blocks_.comments = comments;
      end_line(i + 1, marks);
      text = text_;
      continue;
    }
    // Most bytes scanned are words in code, which stays code: they go on
    // the word at once.
    if (text != TextState::code || !word_char(c)) {
      TextState was = text;
      text = next_state(was, c, comments);
      if (!in_code(was)) continue;  // in a string or a comment
      if (was == TextState::slash) {
        if (comment_open(text)) continue;
        other(blocks_, '/');  // no comment: the '/' before c counts
      }
      if (!word_char(c)) {
        if (word_len_ > 0) end_word();
        if (c != '/') other(blocks_, c);  // a '/' counts once the next byte shows no comment
        continue;
      }
    }
    if (word_len_ < sizeof word_) word_[word_len_] = c;
    ++word_len_;
  }
  text_ = text;
  blocks_.comments = comments;
  line_start_ = s[to - 1] == '\n';
}

void BlockState::feed(std::string_view text, std::vector<BlockMark>* marks) {
  if (marks) marked_ = blocks_;
  const char* s = text.data();
  std::size_t n = text.size();
  // The whole lines: lines without a hit can be passed over only where one
  // starts here, so the line that text ends in is scanned as it comes.
  std::size_t lines_end = n;
  while (lines_end > 0 && s[lines_end - 1] != '\n') --lines_end;
  std::size_t i = 0;
  while (i < n) {
    if (line_start_ && open() && i < lines_end) {
      const char* hit = find_paren_y_or_slash(s + i, s + lines_end);
      std::size_t at = static_cast<std::size_t>(hit - s);
      if (at == lines_end) {
        i = lines_end;
        continue;
      }
      while (at > i && s[at - 1] != '\n') --at;
      i = at;
    }
    const auto* nl = static_cast<const char*>(std::memchr(s + i, '\n', n - i));
    std::size_t end = nl ? static_cast<std::size_t>(nl - s) + 1 : n;
    scan(s, i, end, marks);
    i = end;
  }
}

}  // namespace scenetween

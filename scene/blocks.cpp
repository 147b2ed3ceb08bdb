#include "scene/blocks.hpp"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace scenetween {
namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

#if defined(__x86_64__) && defined(__GNUC__)
#define SCENETWEEN_AVX2 1
#include <immintrin.h>

// For find_paren_or_y on the processors that have AVX2 (most x86-64 since
// 2013): passes over text without a '(' or a 'y' 64 bytes a step, 32 a
// compare, and returns where the rest begins: the start scene is passed
// through whole.
__attribute__((target("avx2"))) const char* skip_avx2(const char* p, const char* end) {
  const __m256i paren = _mm256_set1_epi8('('), y = _mm256_set1_epi8('y');
  for (; end - p >= 64; p += 64) {
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    __m256i hits = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(a, paren), _mm256_cmpeq_epi8(a, y)),
                                   _mm256_or_si256(_mm256_cmpeq_epi8(b, paren), _mm256_cmpeq_epi8(b, y)));
    if (!_mm256_testz_si256(hits, hits)) break;  // in these 64 bytes
  }
  return p;
}

bool have_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
#endif

// The first '(' or 'y' in [p, end), or end. Outside brackets and arrays
// only these can change the blocks: every array's name ends in a y. Most
// lines of a scene hold neither, so they are passed 32 bytes a step.
const char* find_paren_or_y(const char* p, const char* end) {
#if defined(SCENETWEEN_AVX2)
  static const bool avx2 = have_avx2();
  if (avx2) p = skip_avx2(p, end);
#endif
#if defined(__SSE2__)
  const __m128i paren = _mm_set1_epi8('('), y = _mm_set1_epi8('y');
  for (; end - p >= 32; p += 32) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(a, paren), _mm_cmpeq_epi8(a, y)),
                                _mm_or_si128(_mm_cmpeq_epi8(b, paren), _mm_cmpeq_epi8(b, y)));
    if (_mm_movemask_epi8(hits) != 0) break;  // in these 32 bytes
  }
  for (; end - p >= 16; p += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, paren), _mm_cmpeq_epi8(x, y)));
    if (hits != 0) return p + __builtin_ctz(static_cast<unsigned>(hits));
  }
#endif
  for (; p < end; ++p)
    if (*p == '(' || *p == 'y') return p;
  return end;
}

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
    if (blank(c)) return;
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
  if (slash_) other(blocks_, '/');
  in_string_ = escaped_ = comment_ = slash_ = false;
  line_start_ = true;
  if (marks && !(blocks_ == marked_)) {
    marks->push_back({at, blocks_});
    marked_ = blocks_;
  }
}

// The characters s[from, to), one by one.
void BlockState::scan(const char* s, std::size_t from, std::size_t to,
                      std::vector<BlockMark>* marks) {
  for (std::size_t i = from; i < to; ++i) {
    char c = s[i];
    line_start_ = false;
    if (c == '\n') {
      end_line(i + 1, marks);
      continue;
    }
    if (comment_) continue;
    if (in_string_) {
      // A backslash escapes the character after it.
      if (escaped_) escaped_ = false;
      else if (c == '\\') escaped_ = true;
      else if (c == '"') in_string_ = false;
      continue;
    }
    if (word_char(c) && !slash_) {
      if (word_len_ < sizeof word_) word_[word_len_] = c;
      ++word_len_;
      continue;
    }
    end_word();
    if (slash_) {
      slash_ = false;
      if (c == '/') {
        comment_ = true;
        continue;
      }
      other(blocks_, '/');
      if (word_char(c)) {
        word_[0] = c;
        word_len_ = 1;
        continue;
      }
    }
    if (c == '/') {
      slash_ = true;  // a comment if another follows
    } else {
      other(blocks_, c);
      if (c == '"') in_string_ = true;
    }
  }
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
      const char* hit = find_paren_or_y(s + i, s + lines_end);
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

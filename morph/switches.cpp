#include "morph/switches.hpp"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace scenetween {
namespace {

bool word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The end of the word that starts at i.
std::size_t word_end(const char* s, std::size_t n, std::size_t i) {
  while (i < n && word_char(s[i])) ++i;
  return i;
}

bool is_word(const char* s, std::size_t i, std::size_t end, std::string_view w) {
  return std::string_view(s + i, end - i) == w;
}

// The first '(' or 'y' in [p, end), or end, adding the line feeds before
// it to lines. Outside brackets and arrays only these can change the state:
// every array's name ends in a y. Most lines of a scene hold neither, so
// they are passed sixteen bytes a step, with their line feeds counted in
// the same pass.
const char* find_paren_or_y(const char* p, const char* end, std::size_t& lines) {
#if defined(__SSE2__)
  const __m128i paren = _mm_set1_epi8('('), y = _mm_set1_epi8('y'), lf = _mm_set1_epi8('\n');
  const __m128i zero = _mm_setzero_si128();
  // Line feeds are summed a byte lane each, at most 255 steps at a time.
  auto sum = [&](__m128i counts) {
    __m128i s = _mm_sad_epu8(counts, zero);
    lines += static_cast<std::size_t>(_mm_cvtsi128_si32(s)) +
             static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(s, s)));
  };
  __m128i counts = zero;
  int steps = 0;
  for (; end - p >= 16; p += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i feeds = _mm_cmpeq_epi8(x, lf);
    int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, paren), _mm_cmpeq_epi8(x, y)));
    if (hits != 0) {
      unsigned at = static_cast<unsigned>(__builtin_ctz(static_cast<unsigned>(hits)));
      auto before = static_cast<unsigned>(_mm_movemask_epi8(feeds)) & ((1u << at) - 1);
      lines += static_cast<std::size_t>(__builtin_popcount(before));
      sum(counts);
      return p + at;
    }
    counts = _mm_sub_epi8(counts, feeds);
    if (++steps == 255) {
      sum(counts);
      counts = zero;
      steps = 0;
    }
  }
  sum(counts);
#endif
  for (; p < end; ++p) {
    if (*p == '(' || *p == 'y') return p;
    lines += *p == '\n';
  }
  return end;
}

}  // namespace

std::size_t BlockState::feed(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  std::size_t lines = 0;
  while (p < end) {
    const char* line = p;
    if (open()) {
      // The line feeds before the line of the hit are counted with it.
      const char* hit = find_paren_or_y(p, end, lines);
      if (hit == end) return lines;
      line = hit;
      while (line > p && line[-1] != '\n') --line;
    }
    const auto* nl = static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line)));
    p = nl ? nl + 1 : end;
    lines += nl != nullptr;
    scan_line(line, static_cast<std::size_t>(p - line));
  }
  return lines;
}

// One line, character by character. A string ends with its line, as in
// POV-Ray; a backslash in it escapes the character after it.
void BlockState::scan_line(const char* s, std::size_t n) {
  bool in_string = false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = s[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
      continue;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '/') return;
    if (array_ == Array::named) {
      // array[2][3] {, array mixed[3] {, and the '{' on a later line.
      if (depth_ > 0) {
        if (c == '[') ++depth_;
        else if (c == ']') --depth_;
        continue;
      }
      if (c == '[') {
        depth_ = 1;
        continue;
      }
      if (blank(c)) continue;
      if (c == '{') {
        array_ = Array::inside;
        depth_ = 1;
        continue;
      }
      std::size_t e = word_end(s, n, i);
      if (e > i && is_word(s, i, e, "mixed")) {
        i = e - 1;
        continue;
      }
      array_ = Array::none;  // no initializer: a ';', a directive, ...
    }
    if (c == '(') {
      ++parens_;
    } else if (c == ')') {
      if (parens_ > 0) --parens_;
    } else if (array_ == Array::inside && (c == '{' || c == '}')) {
      if (c == '{') ++depth_;
      else if (--depth_ == 0) array_ = Array::none;
    } else if (word_char(c)) {
      std::size_t e = word_end(s, n, i);
      if (array_ == Array::none && is_word(s, i, e, "array")) {
        array_ = Array::named;
        depth_ = 0;
      }
      i = e - 1;
    }
  }
}

bool holds_block_directive(std::string_view line) {
  const char* s = line.data();
  std::size_t n = line.size();
  if (!std::memchr(s, '#', n)) return false;
  static constexpr std::string_view blocks[] = {"if",     "ifdef", "ifndef", "else",  "elseif",
                                                "end",    "switch", "case",  "range", "break",
                                                "while",  "for",   "macro"};
  bool in_string = false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = s[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '/' && i + 1 < n && s[i + 1] == '/') {
      return false;
    } else if (c == '#') {
      std::size_t w = i + 1;
      while (w < n && (s[w] == ' ' || s[w] == '\t')) ++w;
      std::size_t e = word_end(s, n, w);
      for (std::string_view b : blocks)
        if (is_word(s, w, e, b)) return true;
    }
  }
  return false;
}

bool switch_allowed(const BlockState& before, std::string_view line1, std::string_view line2) {
  if (!before.open() || holds_block_directive(line1) || holds_block_directive(line2)) return false;
  for (std::string_view line : {line1, line2}) {
    BlockState after = before;
    after.feed(line);
    if (!after.open()) return false;
  }
  return true;
}

}  // namespace scenetween

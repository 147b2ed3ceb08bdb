#include "scene/blocks.hpp"

#include <algorithm>
#include <cstring>

#include "scene/directives.hpp"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#define SCENETWEEN_AVX2 1
#include <immintrin.h>
#endif

namespace scenetween {
namespace {

constexpr bool block_byte(char c, bool braces) {
  return c == '(' || c == 'y' || c == '/' || c == '#' || c == '"' ||
         (braces && (c == '{' || c == '}'));
}

#if defined(SCENETWEEN_AVX2)
// For find_block_byte on the processors that have AVX2 (most x86-64 since
// 2013): passes over text without a byte sought 64 bytes a step and returns
// where the rest begins: the start scene is passed through whole. A byte
// is looked up by its low four bits in a table holding, for each, the one
// byte sought that has them ('"' 0x22, '#' 0x23, '(' 0x28, 'y' 0x79, '{'
// 0x7B, '}' 0x7D, '/' 0x2F; 0xFF, sought under none, for the rest), and is
// a hit where it equals its entry; a byte with the high bit looks up 0,
// which it never equals.
__attribute__((target("avx2"))) const char* skip_avx2(const char* p, const char* end,
                                                      bool braces) {
  const char open = braces ? '{' : -1, close = braces ? '}' : -1;
  const __m256i table = _mm256_setr_epi8(
      -1, -1, '"', '#', -1, -1, -1, -1, '(', 'y', -1, open, -1, close, -1, '/',  //
      -1, -1, '"', '#', -1, -1, -1, -1, '(', 'y', -1, open, -1, close, -1, '/');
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

#if defined(__SSE2__)
template <bool braces>
const char* skip_sse2(const char* p, const char* end) {
  const __m128i paren = _mm_set1_epi8('('), y = _mm_set1_epi8('y'), slash = _mm_set1_epi8('/'),
                hash = _mm_set1_epi8('#'), quote = _mm_set1_epi8('"'),
                open = _mm_set1_epi8('{'), close = _mm_set1_epi8('}');
  auto hits_in = [&](__m128i x) {
    __m128i h = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, paren), _mm_cmpeq_epi8(x, y)),
                             _mm_or_si128(_mm_cmpeq_epi8(x, slash), _mm_cmpeq_epi8(x, hash)));
    h = _mm_or_si128(h, _mm_cmpeq_epi8(x, quote));
    if (braces)
      h = _mm_or_si128(h, _mm_or_si128(_mm_cmpeq_epi8(x, open), _mm_cmpeq_epi8(x, close)));
    return h;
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
  return p;
}
#endif

}  // namespace

const char* find_block_byte(const char* p, const char* end, bool braces) {
#if defined(SCENETWEEN_AVX2)
  static const bool avx2 = have_avx2();
  if (avx2) p = skip_avx2(p, end, braces);
#endif
#if defined(__SSE2__)
  p = braces ? skip_sse2<true>(p, end) : skip_sse2<false>(p, end);
#endif
  for (; p < end; ++p)
    if (block_byte(*p, braces)) return p;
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

// The brackets and arrays: one character outside strings, comments and
// words.
void brackets(Blocks& b, char c) {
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

void end_value(Blocks& b) {
  b.value = Blocks::Value::none;
  b.texture = false;
  b.later_layer = false;
  b.nested = false;
  b.braces = 0;
}

}  // namespace

BlockState::BlockState(const Blocks& blocks)
    : blocks_(blocks),
      marked_(blocks),
      text_(blocks.comments > 0 ? TextState::block
            : blocks.string     ? TextState::string
                                : TextState::code) {}

// One character in code outside words: the double quote that opens a
// string too, and a '/' once the next byte shows it opens no comment.
void BlockState::code_char(char c) {
  using Value = Blocks::Value;
  Blocks& b = blocks_;
  if (hash_) {
    if (directive_space(c)) return;
    hash_ = false;  // a '#' without a word
  }
  if (b.value == Value::closed && !white_space(c)) end_value(b);  // a ';' is its last
  switch (c) {
    case '#':
      if (b.value == Value::open) end_value(b);  // POV-Ray ends the value here
      hash_ = hashes_ = true;
      break;
    case '{':
      if (b.value == Value::open) {
        b.value = Value::braced;
        b.braces = 1;
      } else if (b.value == Value::braced) {
        ++b.braces;
      }
      break;
    case '}':
      if (b.value == Value::braced && --b.braces == 0) {
        b.value = Value::closed;
        b.nested = false;
      } else if (b.value == Value::open && b.parens == 0) {
        end_value(b);  // the brace of a block around it: the value ended
      }
      break;
    case ';':
      if (b.value == Value::open && b.parens == 0) end_value(b);
      break;
    default:
      break;
  }
  brackets(b, c);
}

void BlockState::directive(std::string_view word) {
  Blocks& b = blocks_;
  switch (directive_word(word)) {
    case DirectiveWord::macro:
      if (b.macro == 0) b.macro = b.directives + 1;
      [[fallthrough]];
    case DirectiveWord::opens:
      ++b.directives;
      break;
    case DirectiveWord::ends:
      if (b.directives == 0) break;  // a stray #end closes nothing
      if (b.macro == b.directives) b.macro = 0;
      --b.directives;
      break;
    case DirectiveWord::declares:
      if (b.value == Blocks::Value::braced) {
        b.nested = true;
      } else {
        end_value(b);
        b.value = Blocks::Value::open;
      }
      break;
    default:
      break;
  }
}

void BlockState::end_word() {
  if (word_len_ == 0) return;
  std::string_view w(word_, std::min(word_len_, sizeof word_));
  if (word_len_ > sizeof word_) w = {};  // longer than any word that counts
  word_len_ = 0;
  if (hash_) {
    hash_ = false;
    directive(w);
    return;
  }
  Blocks& b = blocks_;
  if (b.value == Blocks::Value::closed) {
    if (b.texture && w == "texture") {  // a further layer
      b.value = Blocks::Value::open;
      b.later_layer = true;
    }
    else end_value(b);
  }
  if (b.value == Blocks::Value::open && w == "texture") b.texture = true;
  if (b.array == Blocks::named && b.depth == 0 && w != "mixed") b.array = Blocks::none;
  if (b.array == Blocks::none && w == "array") {
    b.array = Blocks::named;
    b.depth = 0;
  }
}

void BlockState::end_line(std::size_t at, std::vector<BlockMark>* marks) {
  end_word();
  if (text_ == TextState::slash) code_char('/');
  hash_ = false;  // a '#' and its word stand on one line
  text_ = next_line_state(text_);
  blocks_.string = string_open(text_);
  if (marks && changes_blocks(marked_, blocks_)) {
    marks->push_back({at, blocks_});
    marked_ = blocks_;
  }
}

namespace {

// The bytes that may count where the text stands plainly in code (no word,
// no '#', no value open or just closed, no array named or inside): those
// of brackets, strings, comments and directives, a 'y' (every array's
// name ends in one), the line feed, and, within a value's braces, the
// braces.
struct PlainBytes {
  bool counts[2][256] = {};
  constexpr PlainBytes() {
    for (int braces = 0; braces < 2; ++braces)
      for (int b = 0; b < 256; ++b) {
        char c = static_cast<char>(b);
        counts[braces][b] = block_byte(c, braces) || c == ')' || c == '\n';
      }
  }
};
constexpr PlainBytes plain_bytes;

// Where a state that no byte but these can leave stands (a string, a /* */
// comment), the bytes passed over at once: those of the same state.
constexpr bool string_byte(char c) { return c == '"' || c == '\\' || c == '\n'; }
constexpr bool block_comment_byte(char c) { return c == '*' || c == '/' || c == '\n'; }

}  // namespace

// The characters s[from, to), one by one, but for those in plain code
// that cannot count, which are passed over.
void BlockState::scan(const char* s, std::size_t from, std::size_t to,
                      std::vector<BlockMark>* marks) {
  if (from == to) return;
  // Locals, which code_char() cannot touch: kept in registers.
  TextState text = text_;
  std::size_t comments = blocks_.comments;
  using Value = Blocks::Value;
  for (std::size_t i = from; i < to; ++i) {
    if (text == TextState::code && word_len_ == 0 && !hash_ &&
        blocks_.array == Blocks::none &&
        (blocks_.value == Value::none || blocks_.value == Value::braced)) {
      const bool* counts = plain_bytes.counts[blocks_.value == Value::braced];
      std::size_t j = i;
      while (j < to && !counts[static_cast<unsigned char>(s[j])]) ++j;
      if (j == to) {
        // The text ends here, maybe inside a word that goes on in the next.
        std::size_t k = to;
        while (k > i && word_char(s[k - 1])) --k;
        for (std::size_t q = k; q < to; ++q) {
          if (word_len_ < sizeof word_) word_[word_len_] = s[q];
          ++word_len_;
        }
        break;
      }
      if (s[j] == 'y') {
        // The word it ends or stands in, from its start, which lies at or
        // after i: the word before i was ended.
        std::size_t k = j;
        while (k > i && word_char(s[k - 1])) --k;
        for (std::size_t q = k; q < j; ++q) {
          if (word_len_ < sizeof word_) word_[word_len_] = s[q];
          ++word_len_;
        }
      }
      i = j;
    } else if (text == TextState::comment) {
      // A '//' comment: to the line's end.
      if (s[to - 1] != '\n') break;
      i = to - 1;
    } else if (text == TextState::string) {
      while (i < to && !string_byte(s[i])) ++i;
      if (i == to) break;
    } else if (text == TextState::block) {
      while (i < to && !block_comment_byte(s[i])) ++i;
      if (i == to) break;
    }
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
        if (comment_open(text)) {
          hash_ = false;  // only blanks may stand between a '#' and its word
          continue;
        }
        code_char('/');  // no comment: the '/' before c counts
      }
      if (!word_char(c)) {
        if (word_len_ > 0) end_word();
        if (c != '/') code_char(c);  // a '/' counts once the next byte shows no comment
        continue;
      }
    }
    if (word_len_ < sizeof word_) word_[word_len_] = c;
    ++word_len_;
  }
  text_ = text;
  blocks_.comments = comments;
  blocks_.string = string_open(text);
  line_start_ = s[to - 1] == '\n';
}

void BlockState::feed(std::string_view text, std::vector<BlockMark>* marks) {
  using Value = Blocks::Value;
  blocks_.subscript = false;  // of the place before the text only
  if (marks) marked_ = blocks_;
  const char* s = text.data();
  std::size_t n = text.size();
  // The whole lines: lines without a hit can be passed over only where one
  // starts here, so the line that text ends in is scanned as it comes.
  std::size_t lines_end = n;
  while (lines_end > 0 && s[lines_end - 1] != '\n') --lines_end;
  std::size_t i = 0;
  while (i < n) {
    // Where a value stands open outside its braces, or just closed them,
    // every byte may count (a ';', a '{', the next word).
    if (line_start_ && i < lines_end && open() &&
        (blocks_.value == Value::none || blocks_.value == Value::braced)) {
      const char* hit = find_block_byte(s + i, s + lines_end, blocks_.value == Value::braced);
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

Blocks value_ended(const Blocks& b, std::string_view line) {
  if (b.value != Blocks::Value::closed || !free_before(b, line)) return b;
  Blocks e = b;
  end_value(e);
  return e;
}

bool ends_in_name(std::string_view line) {
  // The code ends at a "//", as the line's tokens do.
  std::size_t end = line.size();
  if (const void* slash = std::memchr(line.data(), '/', end))
    for (std::size_t i = static_cast<const char*>(slash) - line.data(); i + 1 < end; ++i)
      if (line[i] == '/' && line[i + 1] == '/') {
        end = i;
        break;
      }
  while (end > 0 && white_space(line[end - 1])) --end;
  if (end > 0 && line[end - 1] == '/') return true;  // a comment's end, a name may stand before
  // The word at the end: a name where a letter stands in it (of a number
  // such as 1e3 too, which only keeps a switch away).
  for (; end > 0 && word_char(line[end - 1]); --end)
    if (name_char(line[end - 1])) return true;
  return false;
}

bool opens_subscript(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && white_space(line[i])) ++i;
  return i < line.size() && line[i] == '[';
}

bool free_before(const Blocks& before, std::string_view line) {
  if (before.free()) return true;
  if (before.value != Blocks::Value::closed || !before.open() || before.macro != 0 ||
      before.subscript)
    return false;
  std::size_t i = 0;
  while (i < line.size() && token_space(line[i])) ++i;
  std::string_view rest = line.substr(i);
  if (rest.empty() || rest[0] == ';') return false;
  if (rest.size() >= 2 && rest[0] == '/' && (rest[1] == '/' || rest[1] == '*')) return false;
  if (before.texture && rest.starts_with("texture") &&
      (rest.size() == 7 || !word_char(rest[7])))
    return false;
  return true;
}

DirectiveSpan directive_span(const Blocks& before, std::string_view line) {
  const char* s = line.data();
  std::size_t n = line.size();
  DirectiveSpan span;
  if (!std::memchr(s, '#', n)) return span;
  std::size_t last = n;
  while (s[last - 1] != '#') --last;
  std::size_t comments = before.comments;
  TextState text = comments > 0    ? TextState::block
                   : before.string ? TextState::string
                                   : TextState::code;
  for (std::size_t i = 0; i < last; ++i) {
    char c = s[i];
    TextState was = text;
    text = next_state(was, c, comments);
    if (text == TextState::comment) break;
    if (!in_code(was) || c != '#') continue;
    switch (directive_word(word_after_hash(line, i))) {
      case DirectiveWord::opens:
      case DirectiveWord::macro:
        ++span.change;
        break;
      case DirectiveWord::parts:
        span.low = std::min(span.low, span.change - 1);
        break;
      case DirectiveWord::ends:
        span.low = std::min(span.low, --span.change);
        break;
      default:
        break;
    }
  }
  return span;
}

}  // namespace scenetween

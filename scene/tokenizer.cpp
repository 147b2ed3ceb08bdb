// The tokenizer: one pass over a line, one pending token.
#include "scene/tokens.hpp"

namespace scenetween {
namespace {

void warn(Writer& console, std::size_t pos, char c) {
  console.put("Parse Warning: NULL found @ ");
  console.put_int(static_cast<long long>(pos));
  console.put('=');
  console.put_int(static_cast<signed char>(c));
  console.put('\n');
}

}  // namespace

std::size_t tokenize_line(std::string_view text, TokenList& list,
                          Writer& console) {
  auto& out = list.tokens;
  out.clear();
  const char* s = text.data();
  std::size_t n = text.size();
  std::string_view space;  // the white space before the next token
  std::size_t i = 0;
  while (i < n) {
    // The run of characters of one class that starts at i.
    std::size_t start = i;
    CharClass cls = classify_char(s[i]);
    if (cls == Other) {
      for (; i < n && classify_char(s[i]) == Other; ++i) warn(console, i, s[i]);
    } else if (cls == Word) {
      // Slash is a Word character, so '//' can only occur inside a Word
      // run: the rest of the line is a comment, and what stands before the
      // first slash is kept.
      for (; i < n && classify_char(s[i]) == Word; ++i) {
        if (s[i] == '/' && i > start && s[i - 1] == '/') {
          if (i - 1 > start)
            out.push_back(Token{Word, std::string_view(s + start, i - 1 - start), space});
          return out.size();
        }
      }
    } else {
      while (++i < n && classify_char(s[i]) == cls) {
      }
    }
    if (cls == Blank) {
      space = std::string_view(s + start, i - start);
    } else {
      out.push_back(Token{cls, std::string_view(s + start, i - start), space});
      space = {};
    }
  }
  return out.size();
}

}  // namespace scenetween

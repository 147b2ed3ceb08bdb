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
  if (text.empty()) return 0;

  // The pending token is text[start, j) of class cls; space is the white
  // space run that stood before it.
  std::size_t start = 0;
  CharClass cls = classify_char(text[0]);
  if (cls == Other) warn(console, 0, text[0]);
  std::string_view space;
  auto store = [&](std::size_t end) {
    std::string_view run = text.substr(start, end - start);
    if (cls == Blank) {
      space = run;
    } else {
      out.push_back(Token{cls, run, space});
      space = {};
    }
  };

  for (std::size_t j = 1; j < text.size(); ++j) {
    char c = text[j];
    if (c == '/' && text[j - 1] == '/') {
      // A comment. The pending token is a Word run ending in the first
      // slash; what stands before that slash is kept.
      if (j - 1 > start) store(j - 1);
      return out.size();
    }
    CharClass k = classify_char(c);
    if (k == Other) warn(console, j, c);
    if (k != cls) {
      store(j);
      start = j;
      cls = k;
    }
  }
  store(text.size());
  return out.size();
}

}  // namespace scenetween

// Fuzzes the tokenizer: any bytes as one line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "scene/tokens.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace scenetween;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string console_text;
  Writer console(&console_text);
  TokenList list;
  std::size_t n = tokenize_line(text, list, console);
  // Tokens lie inside the line, in order, and are never empty or blank.
  const char* end = text.data();
  for (const Token& t : list.tokens) {
    if (t.text.empty() || t.cls == Blank || t.text.data() < end ||
        t.text.data() + t.text.size() > text.data() + text.size())
      __builtin_trap();
    end = t.text.data() + t.text.size();
  }
  if (n != list.tokens.size()) __builtin_trap();
  // The counter and the cursor find the same tokens, warnings included.
  std::string count_console;
  Writer counted(&count_console);
  if (count_tokens(text, counted) != n) __builtin_trap();
  counted.flush();
  console.flush();
  if (count_console != console_text) __builtin_trap();
  TokenCursor cursor(text);
  Token t;
  for (const Token& s : list.tokens)
    if (!cursor.next(t) || t.cls != s.cls || t.text.data() != s.text.data() ||
        t.text.size() != s.text.size() || t.space.data() != s.space.data() ||
        t.space.size() != s.space.size())
      __builtin_trap();
  if (cursor.next(t)) __builtin_trap();
  // Two lines tokenized as a pair, the text cut after its first line
  // feed, find what each finds alone, or the pair declines: only when a
  // line has a warning or ends in no white space.
  std::size_t cut = text.find('\n');
  cut = cut == text.npos ? size / 2 : cut + 1;
  std::string_view lines[2] = {text.substr(0, cut), text.substr(cut)};
  TokenList pair[2], alone[2];
  std::string quiet;
  Writer quiet_console(&quiet);
  bool paired = tokenize_pair(lines[0], pair[0], lines[1], pair[1]);
  for (int k = 0; k < 2; ++k) {
    tokenize_line(lines[k], alone[k], quiet_console);
    if (!paired) continue;
    if (pair[k].tokens.size() != alone[k].tokens.size()) __builtin_trap();
    for (std::size_t i = 0; i < alone[k].tokens.size(); ++i) {
      const Token &x = pair[k].tokens[i], &y = alone[k].tokens[i];
      if (x.cls != y.cls || x.text.data() != y.text.data() || x.text.size() != y.text.size() ||
          x.space.data() != y.space.data() || x.space.size() != y.space.size())
        __builtin_trap();
    }
  }
  quiet_console.flush();
  bool declines = !quiet.empty() || lines[0].empty() || lines[1].empty() ||
                  classify_char(lines[0].back()) != Blank || classify_char(lines[1].back()) != Blank;
  if (paired == declines) __builtin_trap();
  return 0;
}

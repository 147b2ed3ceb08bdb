// Fuzzes the tokenizer: any bytes as one line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "scene/tokenizer.hpp"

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
  if (n != list.tokens.size() || has_tokens(text) != (n != 0)) __builtin_trap();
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
  return 0;
}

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
  return 0;
}

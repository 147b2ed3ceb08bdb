#include "morph/switches.hpp"

#include <cstring>

namespace scenetween {
namespace {

// The end of the word that starts at i.
std::size_t word_end(const char* s, std::size_t n, std::size_t i) {
  while (i < n && word_char(s[i])) ++i;
  return i;
}

bool is_word(const char* s, std::size_t i, std::size_t end, std::string_view w) {
  return std::string_view(s + i, end - i) == w;
}

}  // namespace

bool holds_block_directive(std::string_view line) {
  const char* s = line.data();
  std::size_t n = line.size();
  if (!std::memchr(s, '#', n)) return false;
  static constexpr std::string_view blocks[] = {"if",     "ifdef", "ifndef", "else",  "elseif",
                                                "end",    "switch", "case",  "range", "break",
                                                "while",  "for",   "macro"};
  std::size_t last = n;  // after the last '#': the bytes after it cannot tell
  while (s[last - 1] != '#') --last;
  TextState text = TextState::code;
  for (std::size_t i = 0; i < last; ++i) {
    char c = s[i];
    TextState was = text;
    text = next_state(was, c);
    if (text == TextState::comment) return false;
    if (in_code(was) && c == '#') {
      std::size_t w = i + 1;
      while (w < n && directive_space(s[w])) ++w;
      std::size_t e = word_end(s, n, w);
      for (std::string_view b : blocks)
        if (is_word(s, w, e, b)) return true;
    }
  }
  return false;
}

namespace {

void put_line(Writer& out, std::string_view line) {
  out.put(line);
  if (!line.empty() && line.back() != '\n') out.put('\n');
}

}  // namespace

void put_whole_lines(Writer& out, std::string_view line1, std::string_view line2, bool allowed,
                     const ClockText& clock) {
  if (!allowed) {
    put_line(out, line1);
    return;
  }
  out.put(clock.switch_if);
  put_line(out, line1);
  out.put(switch_else);
  put_line(out, line2);
  out.put(switch_end);
}

bool switch_allowed(const Blocks& before, std::string_view line1, std::string_view line2) {
  if (!before.open() || holds_block_directive(line1) || holds_block_directive(line2)) return false;
  for (std::string_view line : {line1, line2}) {
    BlockState after(before);
    after.feed(line);
    if (!after.open()) return false;
  }
  return true;
}

}  // namespace scenetween

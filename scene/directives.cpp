/*
 * Looks up directive words in one table, matched whole and by exact case, and tests a line for
 * block directives. The line test follows the text state byte by byte and, at each '#' in code,
 * cuts out the word and looks it up.
 */
#include "scene/directives.hpp"

#include <algorithm>
#include <cstring>

#include "scene/chars.hpp"

namespace scenetween {
namespace {

struct Entry {
  std::string_view word;
  DirectiveWord kind;
};

constexpr Entry directive_words[] = {
    {"if", DirectiveWord::opens},     {"ifdef", DirectiveWord::opens},
    {"ifndef", DirectiveWord::opens}, {"switch", DirectiveWord::opens},
    {"while", DirectiveWord::opens},  {"for", DirectiveWord::opens},
    {"macro", DirectiveWord::macro},  {"else", DirectiveWord::parts},
    {"elseif", DirectiveWord::parts}, {"case", DirectiveWord::parts},
    {"range", DirectiveWord::parts},  {"break", DirectiveWord::parts},
    {"end", DirectiveWord::ends},     {"declare", DirectiveWord::declares},
    {"local", DirectiveWord::declares}, {"version", DirectiveWord::declares},
};

bool block_word(DirectiveWord d) {
  return d != DirectiveWord::other && d != DirectiveWord::declares;
}

}  // namespace

// The result points into line and is empty where no word follows: "#  switch(S)" with i = 0 gives
// w = 3, e = 9, "switch".
std::string_view word_after_hash(std::string_view line, std::size_t i) {
  const char* s = line.data();
  std::size_t n = line.size();
  std::size_t w = i + 1;
  while (w < n && directive_space(s[w])) ++w;
  std::size_t e = w;
  while (e < n && word_char(s[e])) ++e;
  return std::string_view(s + w, e - w);
}

DirectiveWord directive_word(std::string_view word) {
  for (const Entry& e : directive_words)
    if (e.word == word) return e.kind;
  return DirectiveWord::other;
}

bool holds_block_directive(std::string_view line) {
  const char* s = line.data();
  std::size_t n = line.size();
  if (!std::memchr(s, '#', n)) return false;
  // In "#declare A = 1; #if (B)" last is 17; the first '#' only declares, so the scan goes on to
  // the second.
  std::size_t last = n;  // after the last '#': the bytes after it cannot tell
  while (s[last - 1] != '#') --last;
  TextState text = TextState::code;
  for (std::size_t i = 0; i < last; ++i) {
    char c = s[i];
    TextState was = text;
    text = next_state(was, c);
    if (text == TextState::comment) return false;
    // The state before the '#' decides, so one inside a string is passed over.
    if (in_code(was) && c == '#' && block_word(directive_word(word_after_hash(line, i))))
      return true;
  }
  return false;
}

}  // namespace scenetween

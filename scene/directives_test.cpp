/*
 * Checks the word lookup alone, through a table of words and their expected kinds; no line is
 * scanned here.
 */
#include "scene/directives.hpp"

#include <string>

#include <gtest/gtest.h>

namespace scenetween {
namespace {

// The last rows hold the edges of the match: "End" differs by case, "endif" only begins with a
// known word, and the empty word is what a '#' without a word gives; each must be other.
TEST(Directives, Words) {
  static const struct {
    const char* word;
    DirectiveWord kind;
  } cases[] = {
      {"if", DirectiveWord::opens},       {"ifdef", DirectiveWord::opens},
      {"ifndef", DirectiveWord::opens},   {"switch", DirectiveWord::opens},
      {"while", DirectiveWord::opens},    {"for", DirectiveWord::opens},
      {"macro", DirectiveWord::macro},    {"else", DirectiveWord::parts},
      {"elseif", DirectiveWord::parts},   {"case", DirectiveWord::parts},
      {"range", DirectiveWord::parts},    {"break", DirectiveWord::parts},
      {"end", DirectiveWord::ends},       {"declare", DirectiveWord::declares},
      {"local", DirectiveWord::declares}, {"include", DirectiveWord::other},
      {"End", DirectiveWord::other},      {"endif", DirectiveWord::other},
      {"", DirectiveWord::other},
  };
  for (const auto& c : cases) EXPECT_EQ(directive_word(c.word), c.kind) << c.word;
}

}  // namespace
}  // namespace scenetween

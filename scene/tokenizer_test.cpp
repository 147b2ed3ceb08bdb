#include <string>

#include <gtest/gtest.h>

#include "scene/tokens.hpp"

namespace scenetween {
namespace {

// The tokens of text as "class:text" joined by spaces, then the console.
std::string tokens_of(std::string_view text, std::string* console_text) {
  TokenList list;
  Writer console(console_text);
  std::size_t n = tokenize_line(text, list, console);
  std::string got;
  for (std::size_t i = 0; i < n; ++i) {
    if (i) got += ' ';
    got += std::to_string(list.tokens[i].cls) + ":" + std::string(list.tokens[i].text);
  }
  console.flush();
  return got;
}

// The same through a cursor, and the count with its warnings.
std::string cursor_tokens_of(std::string_view text, std::string* console_text) {
  Writer console(console_text);
  std::size_t n = count_tokens(text, console);
  TokenCursor cursor(text);
  std::string got;
  Token t;
  for (std::size_t i = 0; cursor.next(t); ++i) {
    if (i) got += ' ';
    got += std::to_string(t.cls) + ":" + std::string(t.text);
    if (i + 1 > n) got += " (past the count)";
  }
  console.flush();
  return got;
}

TEST(Tokenizer, Lines) {
  static const struct {
    const char* text;
    const char* tokens;
    const char* warnings;
  } cases[] = {
      {"sphere { <0, 1, 2>, 0.5 }\n",
       "1:sphere 5:{ 7:< 2:0 9:, 2:1 9:, 2:2 8:> 9:, 2:0.5 6:}", ""},
      {"color Red\n", "1:color 1:Red", ""},
      {"((1))\n", "3:(( 2:1 4:))", ""},
      {"<[>]\n", "7:<[ 8:>]", ""},
      {"1.5e-3\n", "2:1.5 1:e 2:-3", ""},
      {"1-2 -.5\n", "2:1-2 2:-.5", ""},
      {"pigment_map \"file\n", "1:pigment_map 1:\"file", ""},
      {"#declare R=2;\n", "1:#declare 1:R 10:= 2:2 -1:;",
       "Parse Warning: NULL found @ 12=59\n"},
      // comments
      {"x=-1.5//comment", "1:x 10:= 2:-1.5", ""},
      {"abc//x\n", "1:abc", ""},  // a word running into '//' keeps its text
      {"// a+b\n", "", ""},
      {"a //+\n", "1:a", ""},     // no warning from inside a comment
      {"a/b /\n", "1:a/b 1:/", ""},
      {" /", "1:/", ""},  // a slash at the end starts no comment
      {"x \"a//b\"\n", "1:x 1:\"a", ""},  // the comment test ignores quotes
      // nothing to store
      {"", "", ""},
      {"\n", "", ""},
      {" \t \n", "", ""},
      // the last token of a text without line feed is kept
      {"5", "2:5", ""},
      {"a 1", "1:a 2:1", ""},
      // Other characters: a warning each, runs stored as tokens
      {"a+b\n", "1:a -1:+ 1:b", "Parse Warning: NULL found @ 1=43\n"},
      {"abc\xe9 d\n", "1:abc -1:\xe9 1:d", "Parse Warning: NULL found @ 3=-23\n"},
      {"a\r\n", "1:a -1:\r", "Parse Warning: NULL found @ 1=13\n"},
      {"*!\n", "-1:*!",
       "Parse Warning: NULL found @ 0=42\nParse Warning: NULL found @ 1=33\n"},
  };
  for (const auto& c : cases) {
    std::string console;
    EXPECT_EQ(tokens_of(c.text, &console), c.tokens) << c.text;
    EXPECT_EQ(console, c.warnings) << c.text;
    std::string count_console;
    EXPECT_EQ(cursor_tokens_of(c.text, &count_console), c.tokens) << c.text;
    EXPECT_EQ(count_console, c.warnings) << c.text;
    EXPECT_EQ(has_tokens(c.text), *c.tokens != '\0') << c.text;
  }
}

TEST(Tokenizer, NoTokenLimit) {
  std::string line;
  for (int i = 0; i < 300; ++i) {
    line += 'a';
    line += std::to_string(i);
    line += ',';
  }
  TokenList list;
  std::string console_text;
  Writer console(&console_text);
  // each "a<i>," is a word, a number and a comma
  ASSERT_EQ(tokenize_line(line + "\n", list, console), 900u);
  EXPECT_EQ(list.tokens[898].text, "299");
}

TEST(Tokenizer, RecordsWhiteSpaceBeforeEachToken) {
  TokenList list;
  std::string console_text;
  Writer console(&console_text);
  ASSERT_EQ(tokenize_line("  a  b\tc(d\n", list, console), 5u);
  const char* spaces[] = {"  ", "  ", "\t", "", ""};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list.tokens[i].space, spaces[i]) << i;
  TokenCursor cursor("  a  b\tc(d\n");
  Token t;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(cursor.next(t)) << i;
    EXPECT_EQ(t.space, spaces[i]) << i;
  }
  EXPECT_FALSE(cursor.next(t));
}

TEST(Tokenizer, NumberRunEndsAsTheClassTableSays) {
  // Number runs are scanned sixteen bytes at a time: every byte value, at
  // every place of a block and past the last, ends a run as the table says.
  for (int b = 0; b < 256; ++b) {
    for (std::size_t at = 1; at < 40; ++at) {
      std::string line(48, '7');
      line[at] = static_cast<char>(b);
      for (std::string text : {line + "\n", line}) {
        TokenList list;
        std::string console_text;
        Writer console(&console_text);
        tokenize_line(text, list, console);
        std::size_t run = classify_char(static_cast<char>(b)) == Number ? 48 : at;
        ASSERT_EQ(list.tokens[0].text.size(), run) << b << " at " << at;
      }
    }
  }
}

}  // namespace
}  // namespace scenetween

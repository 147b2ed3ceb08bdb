#include <string>

#include <gtest/gtest.h>

#include "scene/tokenizer.hpp"

namespace scenetween {
namespace {

// What a tokenizer found: the tokens as "class:text" joined by spaces, the
// white space before each joined by '|', and the console.
struct Found {
  std::string tokens, spaces, console;
};

void add(Found& f, std::size_t i, const Token& t) {
  if (i) {
    f.tokens += ' ';
    f.spaces += '|';
  }
  f.tokens += std::to_string(t.cls) + ":" + std::string(t.text);
  f.spaces += t.space;
}

Found tokens_of(std::string_view text) {
  Found f;
  TokenList list;
  Writer console(&f.console);
  std::size_t n = tokenize_line(text, list, console);
  for (std::size_t i = 0; i < n; ++i) add(f, i, list.tokens[i]);
  console.flush();
  return f;
}

// The same through a cursor, and the count with its warnings.
Found cursor_tokens_of(std::string_view text) {
  Found f;
  Writer console(&f.console);
  std::size_t n = count_tokens(text, console);
  TokenCursor cursor(text);
  Token t;
  for (std::size_t i = 0; cursor.next(t); ++i) {
    add(f, i, t);
    if (i + 1 > n) f.tokens += " (past the count)";
  }
  console.flush();
  return f;
}

// Each "a<i>," of 300: a word, a number and a comma, none after white space.
std::string many_tokens(bool tokens) {
  std::string s;
  for (int i = 0; i < 300; ++i) {
    std::string n = std::to_string(i);
    s += tokens ? (i ? " 1:a 2:" : "1:a 2:") + n + " 9:," : "a" + n + ",";
  }
  return tokens ? s : s + "\n";
}

TEST(Tokenizer, Lines) {
  static const struct {
    std::string text;
    std::string tokens;
    std::string spaces;  // before each token, joined by '|'
    std::string warnings;
  } cases[] = {
      {"sphere { <0, 1, 2>, 0.5 }\n", "1:sphere 5:{ 7:< 2:0 9:, 2:1 9:, 2:2 8:> 9:, 2:0.5 6:}",
       "| | ||| || ||| | ", ""},
      {"color Red\n", "1:color 1:Red", "| ", ""},
      {"((1))\n", "3:(( 2:1 4:))", "||", ""},
      {"<[>]\n", "7:<[ 8:>]", "|", ""},
      {"1.5e-3\n", "2:1.5 1:e 2:-3", "||", ""},
      {"1-2 -.5\n", "2:1-2 2:-.5", "| ", ""},
      {"pigment_map \"file\n", "1:pigment_map 1:\"file", "| ", ""},
      {"#declare R=2;\n", "1:#declare 1:R 10:= 2:2 -1:;", "| |||",
       "Parse Warning: NULL found @ 12=59\n"},
      {"  a  b\tc(d\n", "1:a 1:b 1:c 3:( 1:d", "  |  |\t||", ""},
      // comments
      {"x=-1.5//comment", "1:x 10:= 2:-1.5", "||", ""},
      {"abc//x\n", "1:abc", "", ""},  // a word running into '//' keeps its text
      {"// a+b\n", "", "", ""},
      {"a //+\n", "1:a", "", ""},  // no warning from inside a comment
      {"a/b /\n", "1:a/b 1:/", "| ", ""},
      {" /", "1:/", " ", ""},  // a slash at the end starts no comment
      {"x \"a//b\"\n", "1:x 1:\"a", "| ", ""},  // the comment test ignores quotes
      // nothing to store
      {"", "", "", ""},
      {"\n", "", "", ""},
      {" \t \n", "", "", ""},
      // the last token of a text without line feed is kept
      {"5", "2:5", "", ""},
      {"a 1", "1:a 2:1", "| ", ""},
      // no limit on tokens a line
      {many_tokens(false), many_tokens(true), std::string(899, '|'), ""},
      // Other characters: a warning each, runs stored as tokens
      {"a+b\n", "1:a -1:+ 1:b", "||", "Parse Warning: NULL found @ 1=43\n"},
      {"abc\xe9 d\n", "1:abc -1:\xe9 1:d", "|| ", "Parse Warning: NULL found @ 3=-23\n"},
      {"a\r\n", "1:a -1:\r", "|", "Parse Warning: NULL found @ 1=13\n"},
      {"*!\n", "-1:*!", "", "Parse Warning: NULL found @ 0=42\nParse Warning: NULL found @ 1=33\n"},
  };
  for (const auto& c : cases) {
    for (const Found& f : {tokens_of(c.text), cursor_tokens_of(c.text)}) {
      EXPECT_EQ(f.tokens, c.tokens) << c.text;
      EXPECT_EQ(f.spaces, c.spaces) << c.text;
      EXPECT_EQ(f.console, c.warnings) << c.text;
    }
    EXPECT_EQ(has_tokens(c.text), !c.tokens.empty()) << c.text;
  }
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

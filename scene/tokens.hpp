// Token types and the tokenizer: a scene line split into runs of one
// character class. Chief header of scene/: it also brings in the line
// reader and the buffered writer.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "scene/line_reader.hpp"
#include "scene/writer.hpp"

namespace scenetween {

// Class of a character and of a token. The codes appear in console
// messages, so their values are fixed.
enum CharClass : int {
  Other = -1,        // everything not listed below, bytes 0x80-0xFF included
  Blank = 0,         // tab, line feed, space
  Word = 1,          // a-z A-Z _ / " #
  Number = 2,        // 0-9 . -
  OpenParen = 3,     // (
  CloseParen = 4,    // )
  OpenBrace = 5,     // {
  CloseBrace = 6,    // }
  OpenBracket = 7,   // [ <
  CloseBracket = 8,  // ] >
  Comma = 9,         // ,
  Equals = 10,       // =
};

// The class of every byte, indexed as unsigned (char_class.cpp).
extern const signed char char_class_table[256];

// The class of byte c.
inline CharClass classify_char(char c) {
  return static_cast<CharClass>(char_class_table[static_cast<unsigned char>(c)]);
}

// One token of a line. text and space point into the tokenized line and
// stay valid while that text is unchanged; space is the run of white
// space that stood right before the token (empty if none).
struct Token {
  CharClass cls = Other;
  std::string_view text;
  std::string_view space;
};

// The tokens of one line. A list is reused line after line; its slots
// only grow, so a steady run allocates nothing.
struct TokenList {
  std::span<const Token> tokens;  // the tokens of the last line, in slots
  std::vector<Token> slots;
};

// Splits text into tokens stored in list from slot 0, and returns their
// number. White space separates tokens and is not stored; '//' ends the
// line. Each character of class Other prints a parse warning on console.
std::size_t tokenize_line(std::string_view text, TokenList& list,
                          Writer& console);

// Whether tokenize_line finds any token in text: whether anything but
// white space stands before the end or a '//'. A quick test, without
// splitting the line.
bool has_tokens(std::string_view text);

// The number of tokens tokenize_line finds in text, with its warnings, for
// a line too long to store its tokens.
std::size_t count_tokens(std::string_view text, Writer& console);

// The tokens of a line one at a time, as tokenize_line splits them but
// without warnings and without storing them. The text must stay valid.
class TokenCursor {
 public:
  explicit TokenCursor(std::string_view text);
  // Puts the next token in t; false at the end of the line.
  bool next(Token& t);

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  bool blank_end_;
};

}  // namespace scenetween

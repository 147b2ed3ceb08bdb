// The characters of a scene: the class of each byte, by which the tokenizer
// splits a line, and every other rule about characters that the readers of
// a scene share (the tokenizer, the blocks, the walk of a pair and its
// quick path, the list file): names and words, white space, the minus that
// subtracts, the digits of a name or an exponent, the sign of zero, and
// where strings and comments stand.
#pragma once

#include <cstddef>
#include <string_view>

namespace scenetween {

// Class of a character and of a token.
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
// The codes appear in console messages ("tok[1]=[2]to[1]"), so their values
// are fixed.
static_assert(Other == -1 && Blank == 0 && Word == 1 && Number == 2 && OpenParen == 3 &&
              CloseParen == 4 && OpenBrace == 5 && CloseBrace == 6 && OpenBracket == 7 &&
              CloseBracket == 8 && Comma == 9 && Equals == 10);

// The class of every byte, indexed as unsigned (char_class.cpp).
extern const signed char char_class_table[256];

// The class of byte c.
inline CharClass classify_char(char c) {
  return static_cast<CharClass>(char_class_table[static_cast<unsigned char>(c)]);
}

// White space, in three sets for three readers.

// The tokenizer's white space, class Blank: tab, line feed, space. A
// carriage return, a vertical tab and a form feed are Other: the console
// warns about each.
inline bool token_space(char c) { return classify_char(c) == Blank; }

// White space as C's isspace has it: space, tab, line feed, carriage
// return, vertical tab, form feed. It parts the names of a list file, and
// may stand between the word array, its sizes and its '{'.
constexpr bool white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Space and tab: the blanks passed over between a '#' and the word of a
// directive (# end, #\tend) when a line is looked for block directives.
constexpr bool directive_space(char c) { return c == ' ' || c == '\t'; }

// A letter or '_': a character that begins or continues a name.
constexpr bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// A character of a POV-Ray word (a keyword, a name, a directive): a name
// character or a digit.
constexpr bool word_char(char c) { return name_char(c) || (c >= '0' && c <= '9'); }

// The digits of a name or an exponent. A Number written, with no white
// space between, into a name or a number with an exponent is no value of
// its own and cannot move. That is so where
// - a name character follows it (Gray20x, 1e5: name_char);
// - a name character stands before it, unless it begins with a minus,
//   which then subtracts (Gray20, T_Gold_1A, but Pos-0.5: runs_into_name);
// - an exponent mark stands before it, a lone e or E that runs on from a
//   number (1.5e-3, 2E4), or a '+' right after one (1e+3): exponent_letter.
//   A variable named e stands apart (x e-1, 2*e-1, 2 e-1).
// The walk reads this from the tokens (pair.cpp); the quick path reads the
// bytes next to a number and leaves to the walk whatever may be so.
constexpr bool runs_into_name(char before, char first) { return name_char(before) && first != '-'; }
constexpr bool exponent_letter(char c) { return c == 'e' || c == 'E'; }

// Classes of the tokens that end an operand: a name, a number, a closing
// bracket.
constexpr bool ends_operand(CharClass c) {
  return c == Word || c == Number || c == CloseParen || c == CloseBracket;
}

// Whether a number's leading minus subtracts rather than negates, given the
// class of the token before the number on its line, Blank where none is:
// after an operand, and at the start of a line, which may go on from the
// line before. The expression is then written after a '+'.
constexpr bool minus_subtracts(CharClass before) { return before == Blank || ends_operand(before); }

// The sign of zero: a number written with a minus (minus) prints with one
// only where it is not zero (nonzero): -0 and -0.000 print as 0.000000.
constexpr bool shows_minus(bool minus, bool nonzero) { return minus & nonzero; }

// '//' begins a comment, which runs to the end of the line.
constexpr bool comment_mark(char first, char second) { return first == '/' && second == '/'; }

// Whether text holds a '//' anywhere, in a string or not: whether the
// tokenizer ends its line early.
inline bool has_comment_mark(std::string_view text) { return text.find("//") != text.npos; }

// Where the text stands for strings and comments, stepped a byte at a time
// by next_state. A string runs from a double quote to the next one that no
// backslash escapes; a '//' comment to the end of its line. next_state
// reads a line on its own, and a line feed ends a string there, as the
// tokenizer takes a line; in POV-Ray a string goes on across lines, which
// next_line_state follows. A /* */ comment runs across lines to the
// '*/' that closes it; such comments nest, and a '//', a double quote or a
// '*/' with no '/*' open is no mark within one (POV-Ray 3.7). The depth of
// the nesting is counted beside the state (the next_state with a depth).
enum class TextState : unsigned char {
  code,         // outside strings and comments
  slash,        // right after a '/' in code: a comment if a '/' or '*' follows
  string,       // in a string
  escaped,      // right after a backslash in a string: the next byte is text
  comment,      // in a '//' comment
  block,        // in a /* */ comment
  block_star,   // right after a '*' in one: it closes if a '/' follows
  block_slash,  // right after a '/' in one: a '*' opens another inside it
};

namespace detail {

// The rule of next_state, which reads it from a table of every state and
// byte, made as the program is compiled: one load a byte for the scans.
// The '/' after block_star leaves the comment (code); next_state with a
// depth keeps it in while an outer one is open.
constexpr TextState text_step(TextState s, char c) {
  switch (s) {
    case TextState::block:
    case TextState::block_slash:
      if (c == '*') return s == TextState::block ? TextState::block_star : TextState::block;
      return c == '/' ? TextState::block_slash : TextState::block;
    case TextState::block_star:
      if (c == '/') return TextState::code;
      return c == '*' ? TextState::block_star : TextState::block;
    default:
      break;
  }
  if (c == '\n') return TextState::code;
  switch (s) {
    case TextState::code:
    case TextState::slash:
      if (s == TextState::slash && comment_mark('/', c)) return TextState::comment;
      if (s == TextState::slash && c == '*') return TextState::block;
      if (c == '"') return TextState::string;
      return c == '/' ? TextState::slash : TextState::code;
    case TextState::string:
      return c == '\\' ? TextState::escaped : c == '"' ? TextState::code : TextState::string;
    case TextState::escaped:
      return TextState::string;
    default:
      break;
  }
  return TextState::comment;
}

struct TextSteps {
  static constexpr int states = static_cast<int>(TextState::block_slash) + 1;  // the last
  TextState next[states][256];
  constexpr TextSteps() : next() {
    for (int s = 0; s < states; ++s)
      for (int b = 0; b < 256; ++b)
        next[s][b] = text_step(static_cast<TextState>(s), static_cast<char>(b));
  }
};
inline constexpr TextSteps text_steps;

}  // namespace detail

// The state after byte c, read in state s. Alone it takes every '*/' to
// close its comment; where comments may nest, the next_state with a depth.
constexpr TextState next_state(TextState s, char c) {
  return detail::text_steps.next[static_cast<int>(s)][static_cast<unsigned char>(c)];
}

// Whether a /* */ comment is open in state s.
constexpr bool block_comment(TextState s) {
  return s == TextState::block || s == TextState::block_star || s == TextState::block_slash;
}

// The state after byte c, read in state s with depth /* */ comments open,
// and depth after it: a '/*' in one opens one more, a '*/' closes the
// innermost, and the text is in code again once the outermost closes.
constexpr TextState next_state(TextState s, char c, std::size_t& depth) {
  TextState t = next_state(s, c);
  if (c == '*' && (s == TextState::slash || s == TextState::block_slash)) {
    ++depth;
  } else if (c == '/' && s == TextState::block_star && --depth > 0) {
    t = TextState::block;
  }
  return t;
}

// The state at the start of the line after one that ends in state s: a
// string goes on (after a backslash too, where POV-Ray stops with an
// error), so does a /* */ comment; a '//' comment and a '/' end.
constexpr TextState next_line_state(TextState s) {
  return s == TextState::string || s == TextState::escaped ? TextState::string
                                                           : next_state(s, '\n');
}

// Whether a '//' stands inside a /* */ comment of line, read from code:
// the tokenizer takes it for a comment to the line's end, which POV-Ray
// does not, so the line's tokens end early there and cannot be written
// back.
constexpr bool line_comment_in_block(std::string_view line) {
  if (line.find("//") == line.npos || line.find("/*") == line.npos) return false;
  TextState t = TextState::code;
  std::size_t depth = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '/' && i + 1 < line.size() && line[i + 1] == '/' &&
        (t == TextState::block || t == TextState::block_star))
      return true;
    t = next_state(t, line[i], depth);
  }
  return false;
}

// Whether a comment of either kind is open in state s.
constexpr bool comment_open(TextState s) { return s == TextState::comment || block_comment(s); }

// Whether a byte read in state s stands in code, as the scene's own text:
// the double quote that opens a string does, the one that closes it does
// not. A '/' read in code is code unless the next byte makes it a comment.
constexpr bool in_code(TextState s) { return s == TextState::code || s == TextState::slash; }

// Whether a string is open in state s.
constexpr bool string_open(TextState s) {
  return s == TextState::string || s == TextState::escaped;
}

}  // namespace scenetween

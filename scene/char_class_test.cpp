#include <iterator>
#include <string_view>

#include <gtest/gtest.h>

#include "scene/chars.hpp"

namespace scenetween {
namespace {

// What every byte is to each rule of chars.hpp: its class, each predicate,
// and the text state after it from each state. A row lists the bytes that
// share their answers; every byte not listed (the other controls,
// ! $ % & ' * + : ; ? @ ^ ` | ~, DEL and 0x80-0xFF) answers as the last row.
TEST(CharClass, EveryByte) {
  using enum TextState;
  static const struct Row {
    std::string_view bytes;
    CharClass cls;
    bool name, word, token_space, white_space, directive_space, exponent, operand;
    TextState from_code, from_slash, from_string, from_escaped, from_comment;
  } rows[] = {
      // bytes  class  name word token white directive exponent operand  after each state
      {"\t", Blank, 0, 0, 1, 1, 1, 0, 0, code, code, string, string, comment},
      {"\n", Blank, 0, 0, 1, 1, 0, 0, 0, code, code, code, code, code},
      {"\v\f\r", Other, 0, 0, 0, 1, 0, 0, 0, code, code, string, string, comment},
      {" ", Blank, 0, 0, 1, 1, 1, 0, 0, code, code, string, string, comment},
      {"\"", Word, 0, 0, 0, 0, 0, 0, 1, string, string, code, string, comment},
      {"#", Word, 0, 0, 0, 0, 0, 0, 1, code, code, string, string, comment},
      {"/", Word, 0, 0, 0, 0, 0, 0, 1, slash, comment, string, string, comment},
      {"\\", Other, 0, 0, 0, 0, 0, 0, 0, code, code, escaped, string, comment},
      {"-.", Number, 0, 0, 0, 0, 0, 0, 1, code, code, string, string, comment},
      {"0123456789", Number, 0, 1, 0, 0, 0, 0, 1, code, code, string, string, comment},
      {"eE", Word, 1, 1, 0, 0, 0, 1, 1, code, code, string, string, comment},
      {"abcdfghijklmnopqrstuvwxyzABCDFGHIJKLMNOPQRSTUVWXYZ_", Word, 1, 1, 0, 0, 0, 0, 1, code, code,
       string, string, comment},
      {"(", OpenParen, 0, 0, 0, 0, 0, 0, 0, code, code, string, string, comment},
      {")", CloseParen, 0, 0, 0, 0, 0, 0, 1, code, code, string, string, comment},
      {"{", OpenBrace, 0, 0, 0, 0, 0, 0, 0, code, code, string, string, comment},
      {"}", CloseBrace, 0, 0, 0, 0, 0, 0, 0, code, code, string, string, comment},
      {"[<", OpenBracket, 0, 0, 0, 0, 0, 0, 0, code, code, string, string, comment},
      {"]>", CloseBracket, 0, 0, 0, 0, 0, 0, 1, code, code, string, string, comment},
      {",", Comma, 0, 0, 0, 0, 0, 0, 0, code, code, string, string, comment},
      {"=", Equals, 0, 0, 0, 0, 0, 0, 0, code, code, string, string, comment},
      {"", Other, 0, 0, 0, 0, 0, 0, 0, code, code, string, string, comment},
  };
  for (int b = 0; b < 256; ++b) {
    char c = static_cast<char>(b);
    const Row* row = &rows[std::size(rows) - 1];
    for (const Row& r : rows)
      if (r.bytes.find(c) != r.bytes.npos) row = &r;
    EXPECT_EQ(classify_char(c), row->cls) << "byte " << b;
    EXPECT_EQ(name_char(c), row->name) << "byte " << b;
    EXPECT_EQ(word_char(c), row->word) << "byte " << b;
    EXPECT_EQ(token_space(c), row->token_space) << "byte " << b;
    EXPECT_EQ(white_space(c), row->white_space) << "byte " << b;
    EXPECT_EQ(directive_space(c), row->directive_space) << "byte " << b;
    EXPECT_EQ(exponent_letter(c), row->exponent) << "byte " << b;
    EXPECT_EQ(ends_operand(classify_char(c)), row->operand) << "byte " << b;
    const TextState after[] = {row->from_code, row->from_slash, row->from_string,
                               row->from_escaped, row->from_comment};
    for (TextState s : {code, slash, string, escaped, comment})
      EXPECT_EQ(next_state(s, c), after[static_cast<int>(s)])
          << "byte " << b << " from state " << static_cast<int>(s);
  }
}

}  // namespace
}  // namespace scenetween

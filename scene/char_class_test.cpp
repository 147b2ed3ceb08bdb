/*
 * Checks the character rules against a table of expected answers for all 256 byte values. Each
 * byte picks one row, whose answers are compared with classify_char, the predicates and next_state
 * from each of the eight text states. The expectations are spelled out apart from the rules in
 * chars.hpp, so a rule that changes fails here until its row changes too. The checks are EXPECTs,
 * which do not stop the loop, so one run shows every byte that differs.
 */
#include <iterator>
#include <string_view>

#include <gtest/gtest.h>

#include "scene/chars.hpp"

namespace scenetween {
namespace {

// What every byte is to each rule of chars.hpp: its class, each predicate,
// and the text state after it from each state. A row lists the bytes that
// share their answers; every byte not listed (the other controls,
// ! $ % & ' + : ; ? @ ^ ` | ~, DEL and 0x80-0xFF) answers as the last row.
TEST(CharClass, EveryByte) {
  using enum TextState;
  static const struct Row {
    // Made from a string literal, so it ends at the first NUL: byte 0 cannot be listed and falls
    // to the last row.
    std::string_view bytes;
    CharClass cls;
    bool name, word, token_space, white_space, directive_space, exponent, operand;
    // The same order as the enumerators of TextState, since the test indexes these answers by the
    // state's value.
    TextState from_code, from_slash, from_string, from_escaped, from_comment, from_block,
        from_block_star, from_block_slash;
  } rows[] = {
      // bytes  class  name word token white directive exponent operand  after each state
      {"\t", Blank, 0, 0, 1, 1, 1, 0, 0, code, code, string, string, comment, block, block, block},
      {"\n", Blank, 0, 0, 1, 1, 0, 0, 0, code, code, code, code, code, block, block, block},
      {"\v\f\r", Other, 0, 0, 0, 1, 0, 0, 0, code, code, string, string, comment, block, block, block},
      {" ", Blank, 0, 0, 1, 1, 1, 0, 0, code, code, string, string, comment, block, block, block},
      {"\"", Word, 0, 0, 0, 0, 0, 0, 1, string, string, code, string, comment, block, block, block},
      {"#", Word, 0, 0, 0, 0, 0, 0, 1, code, code, string, string, comment, block, block, block},
      {"/", Word, 0, 0, 0, 0, 0, 0, 1, slash, comment, string, string, comment, block_slash, code,
       block_slash},
      {"*", Other, 0, 0, 0, 0, 0, 0, 0, code, block, string, string, comment, block_star,
       block_star, block},
      {"\\", Other, 0, 0, 0, 0, 0, 0, 0, code, code, escaped, string, comment, block, block, block},
      {"-.", Number, 0, 0, 0, 0, 0, 0, 1, code, code, string, string, comment, block, block, block},
      {"0123456789", Number, 0, 1, 0, 0, 0, 0, 1, code, code, string, string, comment, block, block, block},
      {"eE", Word, 1, 1, 0, 0, 0, 1, 1, code, code, string, string, comment, block, block, block},
      {"abcdfghijklmnopqrstuvwxyzABCDFGHIJKLMNOPQRSTUVWXYZ_", Word, 1, 1, 0, 0, 0, 0, 1, code, code,
       string, string, comment, block, block, block},
      {"(", OpenParen, 0, 0, 0, 0, 0, 0, 0, code, code, string, string, comment, block, block, block},
      {")", CloseParen, 0, 0, 0, 0, 0, 0, 1, code, code, string, string, comment, block, block, block},
      {"{", OpenBrace, 0, 0, 0, 0, 0, 0, 0, code, code, string, string, comment, block, block, block},
      {"}", CloseBrace, 0, 0, 0, 0, 0, 0, 0, code, code, string, string, comment, block, block, block},
      {"[<", OpenBracket, 0, 0, 0, 0, 0, 0, 0, code, code, string, string, comment, block, block, block},
      {"]>", CloseBracket, 0, 0, 0, 0, 0, 0, 1, code, code, string, string, comment, block, block, block},
      {",", Comma, 0, 0, 0, 0, 0, 0, 0, code, code, string, string, comment, block, block, block},
      {"=", Equals, 0, 0, 0, 0, 0, 0, 0, code, code, string, string, comment, block, block, block},
      {"", Other, 0, 0, 0, 0, 0, 0, 0, code, code, string, string, comment, block, block, block},
  };
  // An int counter, as a char could not reach 256 to end the loop.
  for (int b = 0; b < 256; ++b) {
    char c = static_cast<char>(b);
    // The last row's bytes are empty, so the search below cannot find it; it is the answer set
    // beforehand for unlisted bytes.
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
    // Takes the class and not the byte, so a wrong class can fail here as well as in the first
    // check.
    EXPECT_EQ(ends_operand(classify_char(c)), row->operand) << "byte " << b;
    const TextState after[] = {row->from_code,    row->from_slash,      row->from_string,
                               row->from_escaped, row->from_comment,    row->from_block,
                               row->from_block_star, row->from_block_slash};
    // This is the next_state without a depth, so '/' after block_star gives code however deep
    // comments nest. For '*', slash gives block and block gives block_star, but block_slash gives
    // block: the star that opens an inner comment cannot also begin its close.
    for (TextState s : {code, slash, string, escaped, comment, block, block_star, block_slash})
      EXPECT_EQ(next_state(s, c), after[static_cast<int>(s)])
          << "byte " << b << " from state " << static_cast<int>(s);
  }
}

}  // namespace
}  // namespace scenetween

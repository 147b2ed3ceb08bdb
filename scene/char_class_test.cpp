#include <string_view>

#include <gtest/gtest.h>

#include "scene/tokens.hpp"

namespace scenetween {
namespace {

TEST(CharClass, EveryByte) {
  // The members of each class spelled out; every other byte is Other.
  static const struct {
    CharClass cls;
    std::string_view chars;
  } classes[] = {
      {Blank, "\t\n "},
      {Word, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_/\"#"},
      {Number, "0123456789.-"},
      {OpenParen, "("},
      {CloseParen, ")"},
      {OpenBrace, "{"},
      {CloseBrace, "}"},
      {OpenBracket, "[<"},
      {CloseBracket, "]>"},
      {Comma, ","},
      {Equals, "="},
  };
  for (int b = 0; b < 256; ++b) {
    char c = static_cast<char>(b);
    CharClass expected = Other;
    for (const auto& row : classes)
      if (row.chars.find(c) != row.chars.npos) expected = row.cls;
    EXPECT_EQ(classify_char(c), expected) << "byte " << b;
  }
}

TEST(CharClass, CodesAreFixed) {
  // The codes are printed in console messages.
  EXPECT_EQ(Other, -1);
  EXPECT_EQ(Blank, 0);
  EXPECT_EQ(Number, 2);
  EXPECT_EQ(Equals, 10);
}

}  // namespace
}  // namespace scenetween

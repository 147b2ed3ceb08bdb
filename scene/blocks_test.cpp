#include "scene/blocks.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace scenetween {
namespace {

// n bytes of white lines, the last byte a line feed.
std::string white_lines(std::size_t n) {
  std::string s(n, ' ');
  for (std::size_t i = 9; i < n; i += 10) s[i] = '\n';
  if (n > 0) s.back() = '\n';
  return s;
}

// The blocks after the lines, fed at once and in two pieces cut anywhere:
// a buffer of a scene may end in the middle of a line, a word, a '//', a
// '/*' or a '*/'.
TEST(Blocks, BracketsAndArraysAcrossLines) {
  struct Case {
    std::string lines;
    bool open;
  };
  std::vector<Case> cases = {
      {"object { Circle_Text(\n", false},
      {"object { Circle_Text(\n  \"cyrvetic.ttf\", 0.1,\n", false},
      {"object { Circle_Text(\n  \"cyrvetic.ttf\", 0.1,\n  0) }\n", true},
      {"x = f(1, (2))\n", true},
      {"x = (1))\n", true},  // a stray ')' closes nothing
      {"text { \"(\" }\n", true},     // in a string
      {"x 1 // (\n", true},           // in a comment
      {"#declare A = array[3] { <1,0,0>,\n", false},
      {"#declare A = array[3] { <1,0,0>,\n <0,1,0>, <0,0,1> }\n", true},
      {"#declare A = array[2] { {1, 2}, {3,\n 4} }\n", true},
      {"#declare A = array[2] { {1, 2}, {3,\n 4}\n", false},
      {"#declare A = array[2][2]\n{\n", false},
      {"#declare A = array mixed[2] {\n", false},
      {"#declare A = array[3];\nsphere {\n", true},  // no initializer
      {"#declare A = array[3]\n#declare B = 1;\n", true},
      {"#declare A = array[3]\n", false},  // its '{' may come on the next line
      {"#declare my_array = 1; sphere {\n", true},  // only the word array
      {"#declare Tray = 2; box {\n", true},
      // /* */ comments: opened, inside, closed, on one line; nested, as in
      // POV-Ray, and blind to '//', strings and brackets
      {"/* (\n", false},
      {"/* (\n ) */\n", true},
      {"/*\n#if (1)\n", false},
      {"/*\n#if (1)\n*/ #end\n", true},
      {"/* ( */\n", true},
      {"/* a */ f(\n", false},
      {"f( /* ) */\n", false},
      {"/* /* */\n", false},
      {"/* /*\n*/ */\n", true},
      {"/* // */ x\n", true},
      {"/* a\n// */\n", true},
      {"// /*\n", true},
      {"text { \"/*\" }\n", true},
      {"/* \" */\n", true},
      {"/*/\n", false},  // its '*' closes nothing
      {"/* **/\n", true},
      {"/* *\n/ */\n", true},  // a '*' and a '/' on two lines close nothing
      {"x = 1 /\n* 2\n", true},
      {std::string(5000, '\n') + "/*\n" + std::string(4000, '\n') + "*/\n", true},
      // long runs of lines, passed sixteen bytes a step, their feeds counted
      {std::string(70000, '\n') + "f(\n" + std::string(300, 'x') + "\n", false},
      {std::string(5000, '\n') + "f(\n" + std::string(4000, '\n') + ")\n" + std::string(9000, '\n'),
       true},
  };
  // A '(', the y of array and a '/*' at byte at, on every side of the edges of the
  // scan's steps (16, 32 and 64 bytes): after white lines, and far into
  // their own line.
  for (std::size_t at : {17, 31, 32, 33, 63, 64, 65, 95, 96, 127, 128, 129, 191, 192, 200}) {
    cases.push_back({white_lines(at - 1) + "f(\n", false});
    cases.push_back({white_lines(at - 1) + "f(\n" + white_lines(at) + ")\n", true});
    cases.push_back({"x = " + std::string(at - 5, ' ') + "f(1,\n", false});
    cases.push_back({white_lines(at - 17) + "#declare A = array[2] {\n", false});
    cases.push_back({"#declare A =" + std::string(at - 16, ' ') + "array[2] {\n", false});
    cases.push_back({white_lines(at - 1) + "/*\n", false});
    cases.push_back({white_lines(at - 1) + "/*\n" + white_lines(at) + "*/\n", true});
    cases.push_back({"x = " + std::string(at - 5, ' ') + "/* a\n", false});
  }
  for (const auto& c : cases) {
    BlockState whole;
    whole.feed(c.lines);
    EXPECT_EQ(whole.open(), c.open) << c.lines;
    std::string_view text = c.lines;
    std::size_t step = text.size() > 200 ? 97 : 1;
    for (std::size_t cut = 0; cut <= text.size(); cut += step) {
      BlockState pieces;
      pieces.feed(text.substr(0, cut));
      pieces.feed(text.substr(cut));
      EXPECT_EQ(pieces.blocks(), whole.blocks()) << c.lines.substr(0, 60) << " cut at " << cut;
    }
  }
}

// The blocks before a line, from the marks: those of the last mark at or
// before the line's start, or, before any, those before the text. The text
// is fed at once and in two pieces cut anywhere, as a scene's buffers come.
TEST(Blocks, Marks) {
  static const struct {
    const char* line;
    Blocks before;
  } lines[] = {
      {"a\n", {}},
      {"g(1)\n", {}},  // cut inside, the piece after it starts in brackets
      {"f(1,\n", {}},
      {"2, (3,\n", {1}},
      {"4)\n", {2}},
      {"5)\n", {1}},
      {"b\n", {}},
      {"#declare A = array[2]\n", {}},
      {"{\n", {0, 0, Blocks::named}},
      {"1,\n", {0, 1, Blocks::inside}},
      {"{2} }\n", {0, 1, Blocks::inside}},
      {"/* c\n", {}},
      {"d ( /*\n", {0, 0, Blocks::none, 1}},
      {"*/ */\n", {0, 0, Blocks::none, 2}},
      {"c", {}},
  };
  std::string text;
  for (const auto& l : lines) text += l.line;
  // The blocks before the line at offset at of a piece fed with marks,
  // after base.
  auto before = [](const std::vector<BlockMark>& marks, std::size_t at, const Blocks& base) {
    Blocks b = base;
    for (const BlockMark& m : marks)
      if (m.at <= at) b = m.state;
    return b;
  };
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    BlockState state;
    std::vector<BlockMark> marks1, marks2;
    state.feed(std::string_view(text).substr(0, cut), &marks1);
    Blocks base2 = state.blocks();
    state.feed(std::string_view(text).substr(cut), &marks2);
    std::size_t start = 0;
    for (const auto& l : lines) {
      Blocks got = start < cut ? before(marks1, start, {}) : before(marks2, start - cut, base2);
      EXPECT_EQ(got, l.before) << l.line << " cut at " << cut;
      start += std::string_view(l.line).size();
    }
  }
}

}  // namespace
}  // namespace scenetween

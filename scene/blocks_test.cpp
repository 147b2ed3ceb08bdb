#include "scene/blocks.hpp"

#include <string>

#include <gtest/gtest.h>

namespace scenetween {
namespace {

// The blocks after the lines, fed at once and in two pieces cut anywhere:
// a buffer of a scene may end in the middle of a line, a word or a '//'.
TEST(Blocks, BracketsAndArraysAcrossLines) {
  static const struct {
    std::string lines;
    bool open;
  } cases[] = {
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
      // long runs of lines, passed sixteen bytes a step, their feeds counted
      {std::string(70000, '\n') + "f(\n" + std::string(300, 'x') + "\n", false},
      {std::string(5000, '\n') + "f(\n" + std::string(4000, '\n') + ")\n" + std::string(9000, '\n'),
       true},
  };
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

// Marks say where the blocks before a line change, and only there.
TEST(Blocks, Marks) {
  const std::string text = "a\nf(1,\n2,\n3)\nb\n#declare A = array[2] {\n1,\n2 }\nc";
  BlockState state;
  std::vector<BlockMark> marks;
  state.feed(text, &marks);
  ASSERT_EQ(marks.size(), 4u);
  EXPECT_EQ(text.substr(marks[0].at, 2), "2,");
  EXPECT_EQ(marks[0].state.parens, 1u);
  EXPECT_EQ(text.substr(marks[1].at, 1), "b");
  EXPECT_TRUE(marks[1].state.open());
  EXPECT_EQ(text.substr(marks[2].at, 2), "1,");
  EXPECT_EQ(marks[2].state.array, Blocks::inside);
  EXPECT_EQ(text.substr(marks[3].at, 1), "c");
  EXPECT_TRUE(marks[3].state.open());
}

}  // namespace
}  // namespace scenetween

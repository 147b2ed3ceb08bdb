#include "morph/switches.hpp"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

namespace scenetween {
namespace {

TEST(Switches, BlockDirectives) {
  static const struct {
    const char* line;
    bool holds;
  } cases[] = {
      {"#if (clock > 1)\n", true},
      {"  #ifdef (A)\n", true},
      {"#ifndef(A)\n", true},
      {"#else\n", true},
      {"#elseif (B)\n", true},
      {"# end\n", true},
      {"#\tend\n", true},
      {"sphere { 0, 1 } #end\n", true},
      {"#switch (X) #case (1) #range (2, 3) #break\n", true},
      {"#while (I < 3)\n", true},
      {"#for (I, 0, 3)\n", true},
      {"#macro M(A)\n", true},
      {"#declare A = 1;\n", false},
      {"#local B = 2;\n", false},
      {"#include \"colors.inc\"\n", false},
      {"#iffy\n", false},       // another word
      {"#endx\n", false},
      {"x // #end\n", false},   // in a comment
      {"text { \"#end\" }\n", false},  // in a string
      {"text { \"a\\\"#end\" }\n", false},  // after an escaped quote, still in it
      {"no directive\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(holds_block_directive(c.line), c.holds) << c.line;
}

// The state after the lines, fed at once and line by line.
TEST(Switches, BracketsAndArraysAcrossLines) {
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
    EXPECT_EQ(whole.feed(c.lines), static_cast<std::size_t>(std::count(c.lines.begin(), c.lines.end(), '\n')))
        << c.lines;
    EXPECT_EQ(whole.open(), c.open) << c.lines;
    BlockState by_line;
    for (std::size_t at = 0; at < c.lines.size();) {
      std::size_t nl = c.lines.find('\n', at);
      std::size_t end = nl == std::string::npos ? c.lines.size() : nl + 1;
      by_line.feed(std::string_view(c.lines).substr(at, end - at));
      at = end;
    }
    EXPECT_EQ(by_line.open(), c.open) << c.lines;
  }
}

}  // namespace
}  // namespace scenetween

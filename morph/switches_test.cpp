#include "morph/switches.hpp"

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
      {"x 1/2 #end\n", true},   // one slash begins no comment
      {"s \"//\" #end\n", true},  // nor does a '//' in a string
      {"text { \"#end\" }\n", false},  // in a string
      {"text { \"a\\\"#end\" }\n", false},  // after an escaped quote, still in it
      {"no directive\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(holds_block_directive(c.line), c.holds) << c.line;
}

}  // namespace
}  // namespace scenetween

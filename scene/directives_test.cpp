#include "scene/directives.hpp"

#include <string>

#include <gtest/gtest.h>

namespace scenetween {
namespace {

TEST(Directives, Words) {
  static const struct {
    const char* word;
    DirectiveWord kind;
  } cases[] = {
      {"if", DirectiveWord::opens},       {"ifdef", DirectiveWord::opens},
      {"ifndef", DirectiveWord::opens},   {"switch", DirectiveWord::opens},
      {"while", DirectiveWord::opens},    {"for", DirectiveWord::opens},
      {"macro", DirectiveWord::macro},    {"else", DirectiveWord::parts},
      {"elseif", DirectiveWord::parts},   {"case", DirectiveWord::parts},
      {"range", DirectiveWord::parts},    {"break", DirectiveWord::parts},
      {"end", DirectiveWord::ends},       {"declare", DirectiveWord::declares},
      {"local", DirectiveWord::declares}, {"include", DirectiveWord::other},
      {"End", DirectiveWord::other},      {"endif", DirectiveWord::other},
      {"", DirectiveWord::other},
  };
  for (const auto& c : cases) EXPECT_EQ(directive_word(c.word), c.kind) << c.word;
}

// The span of a line's block directives, where the text before it (fed to
// a BlockState) leaves a comment or a string open or not.
TEST(Directives, Span) {
  static const struct {
    const char* before;
    const char* line;
    long change, low;
  } cases[] = {
      {"", "#else\n", 0, -1},
      {"", "#if (a) x #end\n", 0, 0},
      {"", "#end #if (b)\n", 0, -1},
      {"", "#while (x)\n", 1, 0},
      {"", "#end\n", -1, -1},
      {"", "#end #end #if (1)\n", -1, -2},
      {"", "#if (a) #else #end\n", 0, 0},
      {"", "#if (a) #elseif (b) #else\n", 1, 0},
      {"", "#switch (x) #case (1) #break #range (2, 3) #end\n", 0, 0},
      {"", "#case (1)\n", 0, -1},
      {"", "#break\n", 0, -1},
      {"", "#macro M() #if (1) #end\n", 1, 0},
      {"", "#ifdef (A) #ifndef (B) #for (I, 0, 1)\n", 3, 0},
      {"", "# end\n", -1, -1},
      {"", "#\tif (1)\n", 1, 0},
      {"", "x#end", -1, -1},
      {"", "#declare X = 1; #include \"a.inc\"\n", 0, 0},
      {"", "#endx #iffy\n", 0, 0},
      {"", "#\n", 0, 0},
      {"", "", 0, 0},
      {"", "no directive\n", 0, 0},
      // in strings and comments, none
      {"", "x // #end\n", 0, 0},
      {"", "s \"//\" #end\n", -1, -1},
      {"", "text { \"#end\" }\n", 0, 0},
      {"", "text { \"a\\\"#end\" }\n", 0, 0},
      {"", "/* #end */ #if (1)\n", 1, 0},
      {"", "#if (1) /* #end\n", 1, 0},
      {"/* a\n", "#end */ #if (1)\n", 1, 0},
      {"/* /* a\n", "*/ #end */ #end\n", -1, -1},
      {"s = \"a\n", "#end\" #end\n", -1, -1},
      {"s = \"a\n", "#if\" x\n", 0, 0},
      {"s = \"a\n", "b\" // #end\n", 0, 0},
  };
  for (const auto& c : cases) {
    BlockState state;
    state.feed(c.before);
    DirectiveSpan got = directive_span(state.blocks(), c.line);
    EXPECT_EQ(got, (DirectiveSpan{c.change, c.low})) << c.before << "|" << c.line;
  }
}

// The span and the BlockState read the same directives: line by line, the
// depth after is the depth before changed by the span, and the lowest
// depth within the line is never below 0 in a scene that balances.
TEST(Directives, SpanFollowsBlockState) {
  const std::string scene =
      "#macro M(a) #if (a)\n"
      "  sphere { 0, 1 } #else box { 0, 1 }\n"
      "#end #end\n"
      "/* #if\n"
      "#end */ #switch (x)\n"
      "#case (1) \"#end\n"
      "#while\" #break\n"
      "#end # while (1) #end\n";
  BlockState state;
  std::size_t start = 0;
  while (start < scene.size()) {
    std::size_t end = scene.find('\n', start) + 1;
    std::string_view line(scene.data() + start, end - start);
    Blocks before = state.blocks();
    DirectiveSpan span = directive_span(before, line);
    state.feed(line);
    EXPECT_EQ(static_cast<long>(state.blocks().directives),
              static_cast<long>(before.directives) + span.change)
        << line;
    EXPECT_GE(static_cast<long>(before.directives) + span.low, 0) << line;
    start = end;
  }
  EXPECT_EQ(state.blocks().directives, 0u);
}

}  // namespace
}  // namespace scenetween

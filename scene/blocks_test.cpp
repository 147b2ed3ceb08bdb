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
      {"x array[2] {\n", false},  // in plain code, a cut inside the word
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
      // strings go on across lines; brackets and comments in them do not count
      {"#declare S = \"ab\n", false},
      {"#declare S = \"ab\ncd\";\n", true},
      {"s = \"a\\\"b\n", false},        // an escaped quote closes nothing
      {"s = \"a\\\\\"\n", true},       // an escaped backslash
      {"s = \"ab\\\n", false},           // a backslash before the line feed
      {"s = \"a\n(\n/*\n\"\n", true},   // in the string
      {"s = \"a\n\" (\n", false},
      {"// \"\n", true},
      {"/* \"\n*/\n", true},
      {"s = \"a\n// \"\n", true},        // no comment inside
      {std::string(5000, '\n') + "/*\n" + std::string(4000, '\n') + "*/\n", true},
      // long runs of lines, passed sixteen bytes a step, their feeds counted
      {std::string(70000, '\n') + "f(\n" + std::string(300, 'x') + "\n", false},
      {std::string(5000, '\n') + "f(\n" + std::string(4000, '\n') + ")\n" + std::string(9000, '\n'),
       true},
  };
  // A '(', the y of array, a '/*' and a '"' at byte at, on every side of the edges of the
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
    cases.push_back({white_lines(at - 1) + "\"\n", false});
    cases.push_back({"x = " + std::string(at - 5, ' ') + "\"a\n", false});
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
  using V = Blocks::Value;
  static const struct {
    const char* line;
    Blocks before;
  } lines[] = {
      {"a\n", {}},
      {"g(1)\n", {}},  // cut inside, the piece after it starts in brackets
      {"f(1,\n", {}},
      {"2, (3,\n", {.parens = 1}},
      {"4)\n", {.parens = 2}},
      {"5)\n", {.parens = 1}},
      {"b\n", {}},
      {"#declare A = array[2]\n", {}},
      {"{\n", {.array = Blocks::named, .value = V::open}},
      {"1,\n", {.depth = 1, .array = Blocks::inside, .value = V::braced, .braces = 1}},
      {"{2} }\n", {.depth = 1, .array = Blocks::inside, .value = V::braced, .braces = 1}},
      {";\n", {.value = V::closed}},
      {"/* c\n", {}},
      {"d ( /*\n", {.comments = 1}},
      {"*/ */\n", {.comments = 2}},
      {"#macro M(s)\n", {}},
      {"#local S = \"a\n", {.directives = 1, .macro = 1}},
      {"b\";\n", {.string = true, .value = V::open, .directives = 1, .macro = 1}},
      {"#end\n", {.directives = 1, .macro = 1}},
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

// The whole state after the lines, fed at once and in two pieces cut
// anywhere: block directives, macro bodies and declarations' values.
TEST(Blocks, DirectivesAndDeclarations) {
  using V = Blocks::Value;
  const std::string texture = "#declare T = texture { pigment { rgb 1 } }\n";
  const std::string layer = "texture { finish { ambient 1 } }\n";
  struct Case {
    std::string lines;
    Blocks after;
  };
  std::vector<Case> cases = {
      // block directives, nested; parts change nothing, a stray #end nothing
      {"#if (a)\n", {.directives = 1}},
      {"#if (a)\n#while (b)\n#else\n", {.directives = 2}},
      {"#if (a)\n#while (b)\n#end\n", {.directives = 1}},
      {"#if (a)\n#end\n", {}},
      {"#end\n", {}},
      {"#end\n#end\n#ifndef (A)\n", {.directives = 1}},
      {"#switch (x) #case (1) #break #range (2, 3) #end\n", {}},
      {"# \tifdef (A)\n", {.directives = 1}},
      {"x#for (I, 0, 2)\n", {.directives = 1}},
      {"#if(1) #else #end #while (1)\n", {.directives = 1}},
      {"#ifx\n#endif\n", {}},  // other words
      // only in code, and only blanks between the '#' and its word
      {"\"#if\"\n", {}},
      {"// #if\n", {}},
      {"/* #if */\n", {}},
      {"/*\n#if (1)\n*/\n", {}},
      {"s = \"a\n#if (1)\n\"\n", {}},
      {"#\nif (1)\n", {}},
      {"#/* */if (1)\n", {}},
      {"#if (1) // #end\n", {.directives = 1}},
      // macro bodies: the depth of the outermost, until its #end
      {"#macro M(a)\n", {.directives = 1, .macro = 1}},
      {"#macro M(a)\n#if (a)\n#else\n", {.directives = 2, .macro = 1}},
      {"#macro M(a)\n#if (a)\n#end\n#end\n", {}},
      {"#if (b)\n#macro M(a)\n#if (a)\n#end\n", {.directives = 2, .macro = 2}},
      {"#if (b)\n#macro M(a)\n#end\n", {.directives = 1}},
      {"#macro M()\n#macro N()\n#end\n", {.directives = 1, .macro = 1}},
      {"#macro M() sphere { 0, 1 } #end\n", {}},
      // an expression's value ends at its ';', outside brackets
      {"#declare R = 0.5\n", {.value = V::open}},
      {"#declare R = 0.5\n+ 0.25 * 1;\n", {}},
      {"#declare R = f(1,\n", {.parens = 1, .value = V::open}},
      {"#declare R = f(1,\n2);\n", {}},
      {"#declare R = f(1;\n", {.parens = 1, .value = V::open}},
      {"#local R = 1;\n", {}},
      {"#local R\n=\n1\n", {.value = V::open}},
      {"#declare A[2] = 1;\n", {}},
      {"#declare A[2] =\n1\n;\n", {}},
      {"#declare X = 1 // ;\n", {.value = V::open}},
      {"#declare S = concat(\"{\", \";\")\n", {.value = V::open}},
      {"#declare S = \"a;\n", {.string = true, .value = V::open}},
      {"#declare S = \"a;\nb\";\n", {}},
      // a value in braces ends at its closing brace, and a ';' after it
      {"#declare P = pigment {\n", {.value = V::braced, .braces = 1}},
      {"#declare P = pigment { gradient x\ncolor_map {\n", {.value = V::braced, .braces = 2}},
      {"#declare P = pigment { rgb 1 }\n", {.value = V::closed}},
      {"#declare P = pigment\n{ rgb 1 }\n", {.value = V::closed}},
      {"#declare P = pigment { rgb 1 };\n", {}},
      {"#declare P = pigment { rgb 1 }\n;\n", {}},
      {"#declare P = pigment { rgb 1 }\n\n// a\n/* b */\n", {.value = V::closed}},
      {"#declare P = pigment { rgb 1 } /* a */ ;\n", {}},
      {"#declare P = pigment { rgb 1 }\nsphere {\n", {}},
      {"#declare P = pigment { rgb 1 }\n;\n;\n", {}},
      {"#declare P = pigment { rgb 1 }\ntexture {\n", {}},  // not a texture's layer
      {"#declare F = function(x) {\n", {.value = V::braced, .braces = 1}},
      {"#declare F = function(x) {\n#if (1)\nx*2\n#else\nx*3\n#end\n}\n", {.value = V::closed}},
      {"#declare A = array[2] {1, 2}\n", {.value = V::closed}},
      {"#declare A = array[2] {1,\n",
       {.depth = 1, .array = Blocks::inside, .value = V::braced, .braces = 1}},
      {"#declare X = 1; #declare P = pigment {\n", {.value = V::braced, .braces = 1}},
      {"#declare P = pigment { rgb 1 } #declare X = 2\n", {.value = V::open}},
      {"#declare S = \"}\"\n", {.value = V::open}},
      {"#declare P = pigment { \"}\"\n", {.value = V::braced, .braces = 1}},
      // a texture's value takes any number of layers
      {"#declare T = texture {\n", {.value = V::braced, .texture = true, .braces = 1}},
      {texture, {.value = V::closed, .texture = true}},
      {texture + layer + layer, {.value = V::closed, .texture = true, .later_layer = true}},
      {texture + layer + "\n// a\ntexture {\n",
       {.value = V::braced, .texture = true, .later_layer = true, .braces = 1}},
      {texture + layer + layer + ";\n", {}},
      {texture + layer + "sphere {\n", {}},
      {texture + "texture\n", {.value = V::open, .texture = true, .later_layer = true}},
      {"#declare M = material { texture { pigment { rgb 1 } } }\n", {.value = V::closed}},
      {"#declare M = material { texture {\n", {.value = V::braced, .braces = 2}},
      // a directive outside the value's braces ends it
      {"#declare R = 1\n#declare S = 2;\n", {}},
      {"#declare R = 1\n#if (1)\n", {.directives = 1}},
      {"#declare P = pigment { rgb 1 }\n#if (1)\n", {.directives = 1}},
      {texture + "#if (1)\n", {.directives = 1}},
      {"#declare P = pigment {\n#if (1)\n", {.value = V::braced, .directives = 1, .braces = 1}},
      // a declaration inside a value's braces is not followed
      {"#declare U = union {\n#local R = 1;\n",
       {.value = V::braced, .nested = true, .braces = 1}},
      {"#declare U = union {\n#local R = 1;\nsphere { 0, R }\n}\n", {.value = V::closed}},
      // not in strings or comments
      {"// #declare X = 1\n", {}},
      {"\"#declare X\"\n", {}},
      {"/* #declare X = pigment { */\n", {}},
      // in a macro body
      {"#macro M()\n#local P = pigment {\n",
       {.value = V::braced, .directives = 1, .macro = 1, .braces = 1}},
      {"#macro M() #local X = 1\n#end\n", {}},
  };
  // Long values, their lines passed 64 bytes a step: a '{', a '}', a '#'
  // and a '"' at byte at, inside a value's braces and outside any.
  const std::string mesh = "#declare M = mesh2 {\n";
  for (std::size_t at : {17, 31, 32, 33, 63, 64, 65, 95, 96, 127, 128, 129, 191, 192, 200}) {
    cases.push_back({mesh + white_lines(at - 1) + "}\n", {.value = V::closed}});
    cases.push_back({mesh + white_lines(at - 1) + "{\n", {.value = V::braced, .braces = 2}});
    cases.push_back({mesh + white_lines(at - 1) + "#if (1)\n",
                     {.value = V::braced, .directives = 1, .braces = 1}});
    cases.push_back({mesh + std::string(at - 1, ' ') + "}\n", {.value = V::closed}});
    cases.push_back({white_lines(at - 1) + "#if (1)\n", {.directives = 1}});
    cases.push_back({white_lines(at - 1) + "#declare X = 1\n", {.value = V::open}});
    cases.push_back({"x = " + std::string(at - 5, ' ') + "#if (1)\n", {.directives = 1}});
    cases.push_back({white_lines(at - 1) + "s = \"a\n", {.string = true}});
    // no brace counts outside a value
    cases.push_back({white_lines(at - 1) + "}\n{\n", {}});
  }
  for (const auto& c : cases) {
    BlockState whole;
    whole.feed(c.lines);
    EXPECT_EQ(whole.blocks(), c.after) << c.lines;
    std::string_view text = c.lines;
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      BlockState pieces;
      pieces.feed(text.substr(0, cut));
      pieces.feed(text.substr(cut));
      EXPECT_EQ(pieces.blocks(), c.after) << c.lines.substr(0, 60) << " cut at " << cut;
    }
  }
}

// A state taken up again where a line starts inside a comment or a string.
TEST(Blocks, FromOpenBlocks) {
  BlockState comment({.comments = 1});
  comment.feed("a */ f(\n");
  EXPECT_EQ(comment.blocks(), (Blocks{.parens = 1}));
  BlockState nested({.comments = 2});
  nested.feed("*/ f(\n");
  EXPECT_EQ(nested.blocks(), (Blocks{.comments = 1}));
  BlockState string({.string = true});
  string.feed("a\" f(\n");
  EXPECT_EQ(string.blocks(), (Blocks{.parens = 1}));
}

// Whether a directive may stand before a line, after the lines before it.
// A '#' counts only in code, where a directive can stand; each call tells
// of the text fed since the last.
TEST(Blocks, HashesInCode) {
  static const struct {
    const char* text;
    bool hashes;
  } cases[] = {
      {"x 1\n", false},
      {"#if (a)\n", true},
      {"x #end\n", true},
      {"s \"#if\" // #end\n", false},
      {"/* #if\n#end */ x\n", false},
      {"s \"a\nb#\" #\n", true},
  };
  for (const auto& c : cases) {
    BlockState s;
    s.feed(c.text);
    EXPECT_EQ(s.take_hashes(), c.hashes) << c.text;
    EXPECT_FALSE(s.take_hashes()) << c.text;
  }
}

TEST(Blocks, Free) {
  const std::string pigment = "#declare P = pigment { rgb 1 }\n";
  const std::string texture = "#declare T = texture { pigment { rgb 1 } }\n";
  const struct {
    std::string before, line;
    bool free, free_before;
  } cases[] = {
      {"", "sphere {\n", true, true},
      {"#if (1)\n", "sphere {\n", true, true},
      {"sphere {\n", "}\n", true, true},
      {"f(\n", "1)\n", false, false},
      {"s = \"a\n", "b\"\n", false, false},
      {"/*\n", "*/\n", false, false},
      {"#declare A = array[2] {\n", "1, 2}\n", false, false},
      {"#macro M()\n", "sphere {\n", false, false},
      {"#macro M()\n#if (1)\n#end\n", "sphere {\n", false, false},
      {"#macro M()\n#end\n", "sphere {\n", true, true},
      {"#declare R = 0.5\n", "+ 0.25;\n", false, false},
      {"#declare R = 0.5;\n", "sphere {\n", true, true},
      {"#declare F = function(x) {\n", "x*2\n", true, true},
      {"#declare M = mesh2 {\nvertex_vectors {\n", "1,\n", true, true},
      {"#declare U = union {\n#local R = 1;\n", "sphere { 0, R }\n", false, false},
      // inside a declared texture's first layer a directive stands, not
      // in a later one
      {"#declare T = texture {\n", "pigment { rgb 1 }\n", true, true},
      {"#declare T = texture { pigment {\n", "rgb 1 }\n", true, true},
      {texture + "texture {\n", "pigment { rgb 1 }\n", false, false},
      {texture + "texture { pigment {\n", "rgb 1 }\n", false, false},
      // just after a value's closing brace: free before anything but its
      // ';' (or a further layer), not before a line without a token
      {pigment, ";\n", false, false},
      {pigment, " \t; sphere {\n", false, false},
      {pigment, "sphere { 0, 1 }\n", false, true},
      {pigment, "  #if (1)\n", false, true},
      {pigment, "texture {\n", false, true},
      {pigment, "\n", false, false},
      {pigment, "", false, false},
      {pigment, "  // a\n", false, false},
      {pigment, "/* a */ sphere {\n", false, false},
      {pigment, "/ 2\n", false, true},
      {texture, "texture {\n", false, false},
      {texture, "\ttexture{\n", false, false},
      {texture, "texture", false, false},
      {texture, "texture_map {\n", false, true},
      {texture, "sphere {\n", false, true},
      {texture + "texture { }\n", "texture { }\n", false, false},
      {texture + "texture { }\n", "object { A }\n", false, true},
      {"#macro M()\n" + pigment, "sphere {\n", false, false},
      {"#declare P = pigment {\nimage_map { png \"a\n", "b\" }\n", false, false},
  };
  for (const auto& c : cases) {
    BlockState state;
    state.feed(c.before);
    EXPECT_EQ(state.blocks().free(), c.free) << c.before << "|" << c.line;
    EXPECT_EQ(free_before(state.blocks(), c.line), c.free_before) << c.before << "|" << c.line;
  }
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

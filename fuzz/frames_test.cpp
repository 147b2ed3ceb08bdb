#include "fuzz/frames.hpp"

#include <string>

#include <gtest/gtest.h>

#include "morph/test_run.hpp"

namespace scenetween {
namespace {

const char* name(FrameVerdict v) {
  switch (v) {
    case FrameVerdict::passed: return "passed";
    case FrameVerdict::skipped: return "skipped";
    case FrameVerdict::failed: return "failed";
  }
  return "?";
}

TEST(Frames, HandMadeOutputs) {
  static const struct {
    std::string start, end, output;
    FrameVerdict verdict;
    const char* why;  // a part of the reason
    const char* clock = "clock";
    bool end_frame = true;
  } cases[] = {
      {"a 1\nb x\n#if (k)\nc\n#end\n", "a 2\n// new\nb y\n#if (k)\nc\n#end\n",
       "a (1.000000+(2.000000-1.000000)*clock) \n#if (clock < 0.5)\nb x\n#else\nb y\n#end\n"
       "#if (k)\nc\n#end\n",
       FrameVerdict::passed, ""},
      // A switch that grew around a scene's block, with a switch in each branch.
      {"#if (a)\nx 1\ny p\n#end\n", "#if (b)\nx 2\ny q\n#end\n",
       "#if (clock < 0.5)\n#if (a)\nx (1.000000+(2.000000-1.000000)*clock) \n"
       "#if (clock < 0.5)\ny p\n#else\ny q\n#end\n#end\n#else\n#if (b)\n"
       "x (1.000000+(2.000000-1.000000)*clock) \n#if (clock < 0.5)\ny p\n#else\ny q\n#end\n"
       "#end\n#end\n",
       FrameVerdict::passed, ""},
      // Added and removed lines.
      {"a\nb\n", "a\nc\n", "a\n#if (clock < 0.5)\nb\n#end\n#if (clock >= 0.5)\nc\n#end\n",
       FrameVerdict::passed, ""},
      {"a\nb\n", "a\nc\n", "a\n#if (clock < 0.5)\nb\n#end\n", FrameVerdict::failed,
       "clock 1: the end scene's line 2 is missing"},
      {"a\nb\nc\n", "a\nb\nc\n", "a\nc\n", FrameVerdict::failed, "token c for b"},
      {"a\n", "a\n", "a\n#if (clock < 0.5)\nb\n#else\nb\n", FrameVerdict::failed,
       "the switch at output line 2 has no #end"},
      {"a\n", "a\n", "#if (clock >= 0.5)\na\n#else\na\n#end\n", FrameVerdict::failed,
       "an #else of the switch at line 1, which has one branch"},
      {"a\n", "a\n", "#if (clock < 0.5)\na\n#else\na\n#else\n#end\n", FrameVerdict::failed,
       "a second #else"},
      // The scene's #end takes the switch's place: the frames read it so.
      {"#if (a)\nx\n#end\n", "#if (a)\ny\n#end\n",
       "#if (a)\n#if (clock < 0.5)\nx\n#end\n#else\ny\n#end\n", FrameVerdict::failed,
       "clock 0: output line 5 against start line 3: token #else for #end"},
      {"#if (a)\nx\n#end // a\n", "#if (a)\ny\n#end // a\n",
       "#if (a)\n#if (clock < 0.5)\nx\n#end // a\n#else\ny\n#end // a\n#end\n",
       FrameVerdict::failed, "a scene's directive parts or closes the switch at line 2"},
      {"f(\n1\n)\n", "f(\n2\n)\n", "f(\n#if (clock < 0.5)\n1\n#else\n2\n#end\n)\n",
       FrameVerdict::failed, "output line 2: no directive can stand here at clock 0"},
      // A scene that ends in a bracket leaves no place for the #end; "#end"
      // in a string is text.
      {"x 1\n", "x (2\n", "#if (clock < 0.5)\nx 1\n#else\nx (2\n#end\n", FrameVerdict::passed,
       ""},
      {"s \"a\n#end\nb\"\n", "t \"a\n#end\nb\"\n",
       "#if (clock < 0.5)\ns \"a\n#end\nb\"\n#else\nt \"a\n#end\nb\"\n#end\n",
       FrameVerdict::passed, ""},
      // Text in a string stands as it is: no expression, no line dropped,
      // nothing cut at a '//'.
      {"t \"a\nb 1\n\"\n", "t \"a\nb 2\n\"\n",
       "t \"a\nb (1.000000+(2.000000-1.000000)*clock) \n\"\n", FrameVerdict::failed,
       "output line 2: an expression stands in a string at clock 0"},
      {"s \"a\n// b\"\nx\n", "s \"a\n// b\"\nx\n", "s \"a\nx\n", FrameVerdict::failed,
       "clock 0: output line 2 against start line 2: not the line as it stands"},
      {"s \"a//b\" 1\n", "s \"a//b\" 1\n", "s \"a\n", FrameVerdict::failed,
       "not the line as it stands"},
      // A line without tokens that closes a comment is no comment line.
      {"a\n/*\n// */\nb\n", "a\n/*\n// */\nb\n", "a\n/*\nb\n", FrameVerdict::failed,
       "output line 3 against start line 4: /* */ comments open before it: 1, in the scene 0"},
      // The '+' before a minus that subtracts; numbers as the tool writes them.
      {"x -1\n", "x -2\n", "x+ (-1.000000+(-2.000000--1.000000)*clock) \n",
       FrameVerdict::passed, ""},
      {"x -1\n", "x -2\n", "x (-1.000000+(-2.000000--1.000000)*clock) \n",
       FrameVerdict::failed, "no '+' before the expression of -1"},
      {"<-0, 007.25>\n", "<1, 2>\n",
       "< (0.000000+(1.000000-0.000000)*clock) , (7.250000+(2.000000-7.250000)*clock) >\n",
       FrameVerdict::passed, ""},
      {"x 1.5\n", "x 2\n", "x (1.5+(2.000000-1.5)*clock) \n", FrameVerdict::failed,
       "the expression's number 1.5 for 1.5"},
      // Each expression is its scene's number exactly at the frame's clock:
      // 0.82+(0.3-0.82) is not 0.3 in doubles, 0.82*(1-1)+0.3*1 is.
      {"x 0.82 -1\n", "x 0.3 -2\n",
       "x (0.820000*(1-clock)+0.300000*clock) + (-1.000000*(1-clock)+-2.000000*clock) \n",
       FrameVerdict::passed, ""},
      {"x 0.82\n", "x 0.3\n", "x (0.820000+(0.300000-0.820000)*clock) \n",
       FrameVerdict::failed, "the expression of 0.3 is 0.29999999999999993 at clock 1"},
      {"x 1" + std::string(308, '0') + "\n", "x -1" + std::string(308, '0') + "\n",
       "x (1" + std::string(308, '0') + ".000000+(-1" + std::string(308, '0') + ".000000-1" +
           std::string(308, '0') + ".000000)*clock) \n",
       FrameVerdict::failed, "nan at clock 0"},
      {"x 0.82\n", "x 0.3\n", "x (0.820000*(1-clock)+0.3*clock) \n", FrameVerdict::failed,
       "clock 1: output line 1 against end line 1: the expression's number 0.3 for 0.3"},
      {"x 0.82\n", "x 0.3\n", "x (0.820000*(1-t)+0.300000*t) \n", FrameVerdict::passed, "",
       "t"},
      {"T_Wood1\n", "T_Wood1\n", "T_Wood 1\n", FrameVerdict::failed, "white space before 1"},
      {"x 1\n", "x 1\n", "x1\n", FrameVerdict::failed, "white space missing before 1"},
      {"a 1 e5\n", "a 1 e5\n", "a 1e5\n", FrameVerdict::failed, "white space missing before e"},
      // Elsewhere white space parts nothing POV-Ray reads.
      {"x * 2, Pos -1\n", "x * 2, Pos -1\n", "x*2,Pos-1\n", FrameVerdict::passed, ""},
      {"a ( (1) )\n", "a ( (1) )\n", "a((1))\n", FrameVerdict::passed, ""},
      // Another clock's name: POV-Ray's clock is then a scene's word.
      {"x 1\n", "x 2\n", "x (1.000000+(2.000000-1.000000)*t) \n", FrameVerdict::passed, "",
       "t"},
      {"x\n", "y\n", "#if (clock < 0.5)\nx\n#else\ny\n#end\n", FrameVerdict::failed,
       "clock 0: output line 1 against start line 1: token #if for x", "t"},
      // The start's line stands for the end's.
      {"a x\n", "a y\n", "a x\n", FrameVerdict::passed, "", "clock", false},
      {"\xEF\xBB\xBF"
       "a\n",
       "a\n", "a\n", FrameVerdict::failed, "no byte-order mark"},
      {"\xEF\xBB\xBF"
       "a\n",
       "a\n", "\xEF\xBB\xBF"
              "a\n",
       FrameVerdict::passed, ""},
      {"#if (clock < 0.5)\n#end\n", "#end\n", "", FrameVerdict::skipped,
       "reads as a switch's #if"},
      {"x (1.000000+(2.000000-1.000000)*clock) \n", "x\n", "", FrameVerdict::skipped,
       "the end of an expression"},
      {"x (1*(1-clock)+2*clock)\n", "x\n", "", FrameVerdict::skipped,
       "the middle of an expression"},
  };
  for (const auto& c : cases) {
    FrameCheck r = check_frames(c.start, c.end, c.output, c.clock, c.end_frame);
    EXPECT_STREQ(name(r.verdict), name(c.verdict)) << c.output << r.why;
    EXPECT_NE(r.why.find(c.why), std::string::npos) << c.output << r.why;
  }
}

// The tool's own outputs pass: pairs that switch, grow a switch around a
// declaration, and align after token counts that differ.
TEST(Frames, ToolOutputs) {
  static const struct {
    const char* start;
    const char* end;
  } cases[] = {
      {"#declare A = sphere {\n  <0, 1, 2>, 1\n  pigment { Red }\n}\nobject { A }\n",
       "#declare A = sphere {\n  <0, 1, 3>, 2\n  pigment { Green }\n}\nobject { A }\n"},
      {"#if (a)\nbox { 0, 1 }\n#else\nbox { 0, 2 }\n#end\nx -1\n",
       "#if (b)\nbox { 0, 1 }\n#else\nbox { 0, 2 }\n#end\nx -3\n"},
      {"a 1\nb 1 2\nc 3\n#if (k)\nd\n#end\n", "a 2\nnew\nb 2 2\nc 4\n#if (k)\nd\n#end\ne\n"},
      // numbers whose expression takes either form, on the quick path and
      // the token walk ('<' and ';')
      {"x 0.82 -1.500000 0.820000\n#declare V = <0.82, 0.5>;\n",
       "x 0.3 2.250000 0.300000\n#declare V = <0.3, 0.25>;\n"},
      // Found by the fuzzer, made readable. The rest of both scenes
      // aligned: equal tokens that white space parts in one scene only;
      {"x 1\nx1\n", "x 1\nx 1\nx1\n"},
      // an end scene's blank line where the start stands in a string;
      {"x 1\n#if (1)\na \"p\n,1\n, 6\nq\" 2\ny 1\n", "x 1 2\n#if (1)\n,1\n\n, 6\ny 1\n"},
      // a pair that cannot glide where the end scene alone stands in a
      // declaration's braces, which it leaves open at its end;
      {"x 1\n#declare B = T2 {\n  a\n}\n", "#declare A = union {\nx 1\n#declare B = T7 {\n  a\n}\n"},
      // where the rest begins, the end scene stands in a declaration the
      // start scene does not have.
      {"#declare A [3] {\n6 r02 }.02 } ", "6 r02 }.02 } \n#declare A [3] {\n#declare A [3] {\n6 r02 }.02 } "},
  };
  for (const auto& c : cases) {
    MorphRun run = run_texts(0, c.start, c.end);
    FrameCheck r = check_frames(c.start, c.end, run.output, "clock", run.tally.kept == 0);
    EXPECT_STREQ(name(r.verdict), "passed") << run.output << r.why;
  }
}

}  // namespace
}  // namespace scenetween

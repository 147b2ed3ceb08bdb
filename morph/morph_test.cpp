#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "morph/morph.hpp"
#include "morph/test_run.hpp"

namespace scenetween {
namespace {

struct Result {
  std::string output;
  std::string console;
  std::string tally;  // as tally_text puts it
};

// What a tally counts, and where the counts differed.
std::string tally_text(const MorphTally& t) {
  std::string s = std::to_string(t.interpolated) + " interpolated, " + std::to_string(t.switched) +
                  " switched, " + std::to_string(t.kept) + " kept";
  if (t.counts_differed) {
    const Blocks& b = t.end.before;
    s += "; counts differ at " + std::to_string(t.end.line1) + ":" + std::to_string(t.end.line2) +
         " (parens " + std::to_string(b.parens) + ", array " + std::to_string(b.array) +
         ", depth " + std::to_string(b.depth) + ")";
  }
  return s;
}

Result morph_with(unsigned workers, const std::string& a, const std::string& b,
                  bool output_on = true, std::size_t buffer = 1 << 18,
                  std::size_t chunk = 1 << 20,
                  std::size_t stored_line_max = default_stored_line_max) {
  MorphRun run = run_texts(workers, a, b, {output_on, buffer, chunk, stored_line_max});
  return {run.output, run.console, tally_text(run.tally)};
}

// The morph in this thread, checked against the same with worker threads.
Result morph(const std::string& a, const std::string& b, bool output_on = true,
             std::size_t buffer = 1 << 18, std::size_t chunk = 1 << 20,
             std::size_t stored_line_max = default_stored_line_max) {
  Result r = morph_with(0, a, b, output_on, buffer, chunk, stored_line_max);
  Result w = morph_with(3, a, b, output_on, buffer, chunk, stored_line_max);
  EXPECT_EQ(w.output, r.output) << "with workers";
  EXPECT_EQ(w.console, r.console) << "with workers";
  EXPECT_EQ(w.tally, r.tally) << "with workers";
  return r;
}

// A row's output and console with stored tokens and with every line taken
// as a long one, and its console with the output off.
void expect_both_ways(const std::string& a, const std::string& b, const std::string& output,
                      const std::string& console) {
  for (std::size_t stored : {default_stored_line_max, std::size_t{0}}) {
    Result r = morph(a, b, true, 1 << 18, 1 << 20, stored);
    EXPECT_EQ(r.output, output) << a << "---\n" << b << "stored up to " << stored;
    EXPECT_EQ(r.console, console) << a << "---\n" << b << "stored up to " << stored;
    EXPECT_EQ(morph(a, b, false, 1 << 18, 1 << 20, stored).console, console) << a;
    // Another clock's name: every expression and switch follows it.
    for (unsigned workers : {0u, 3u}) {
      RunSetup s;
      s.stored_line_max = stored;
      s.clock = ClockText("T", "");
      MorphRun named = run_texts(workers, a, b, s);
      EXPECT_EQ(named.output, with_clock(output, "T")) << a << "---\n" << b << "clock T";
      EXPECT_EQ(named.console, console) << a << "---\n" << b << "clock T";
    }
  }
}

const std::string long_line(int last) {
  std::string s;
  for (int i = 0; i < 149; ++i) s += std::to_string(i) + ",";
  return s + std::to_string(last) + "\n";
}

std::string times(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

TEST(Morph, Scenes) {
  // 1e308 as the console prints it
  const std::string big =
      "1000000000000000010979063629440455417404923096773118463368106829031575854049114915371633289"
      "7849468889906124966972117251561159028374314008832830700919814604603127166450293302718569748"
      "9699588559043338384466165001178426897626212945177628091195786707458122783970171784415105291"
      "802893207873272974885715430223118336.000000";
  static const struct {
    std::string a, b, output, console;
  } cases[] = {
      {"sphere { <0, 1, 2>, 0.5 }\n// c\ncamera {\n",
       "sphere { <0, 1, 3>, 0.5 }\n// d\ncamera {\n",
       "sphere{<0,1, (2.000000+(3.000000-2.000000)*clock) >,0.5}\ncamera{\n",
       "2.000000 -> 3.000000 ..\n"},
      {"a {\n  b 1\n}\n", "a {\n  b 1\n}\n", "a {\n  b 1\n}\n", ""},
      // a blank line in one input only is passed over
      {"x 1\n\ny 2\n", "x 1\ny 3\n",
       "x 1\ny (2.000000+(3.000000-2.000000)*clock) \n",
       "2.000000 -> 3.000000 ..\n"},
      {"a 1\n\nb 2\n", "a 1\nb 2\n", "a 1\nb 2\n", ""},
      // a blank line in both is copied
      {"a\n\nb 1\n", "a\n\nb 2\n",
       "a\n\nb (1.000000+(2.000000-1.000000)*clock) \n",
       "1.000000 -> 2.000000 ..\n"},
      {"x 1 // a\n", "x 1 // b\n", "x 1\n", ""},
      {"1.0\n", "1\n", " (1.000000+(1.000000-1.000000)*clock) \n",
       "1.000000 -> 1.000000 ..\n"},
      // where a+(b-a) is not b in doubles (54.88 + -114.88 is -59.99999999999999),
      // the other form, which is b exactly at clock 1
      {"54.88\n", "-60\n", " (54.880000*(1-clock)+-60.000000*clock) \n",
       "54.880000 -> -60.000000 ..\n"},
      {"#declare V = 0.82;\n", "#declare V = 0.3;\n",
       "#declare V= (0.820000*(1-clock)+0.300000*clock) ;\n",
       "Parse Warning: NULL found @ 17=59\nParse Warning: NULL found @ 16=59\n"
       "0.820000 -> 0.300000 ..\n"},
      // both forms on a line, numbers printed as they stand and not; a
      // minus that subtracts; a difference too large for a double
      {"v <0.820000, -1.500000, 0.7> 1 -0.820000 -0.82\n",
       "v <0.300000, 2.250000, 0.1> 1 -0.300000 -0.3\n",
       "v< (0.820000*(1-clock)+0.300000*clock) ,"
       " (-1.500000+(2.250000--1.500000)*clock) , (0.700000*(1-clock)+0.100000*clock) >1+"
       " (-0.820000*(1-clock)+-0.300000*clock) + (-0.820000*(1-clock)+-0.300000*clock) \n",
       "0.820000 -> 0.300000 ..\n-1.500000 -> 2.250000 ..\n0.700000 -> 0.100000 ..\n"
       "-0.820000 -> -0.300000 ..\n-0.820000 -> -0.300000 ..\n"},
      // a number too long for the window: written on its own
      {"x 0.82" + std::string(5000, '0') + "\n", "x 0.3\n",
       "x (0.82" + std::string(5000, '0') + "*(1-clock)+0.300000*clock) \n",
       "0.820000 -> 0.300000 ..\n"},
      {"x 1" + std::string(308, '0') + " 0.5\n", "x -1" + std::string(308, '0') + " 0.25\n",
       "x (1" + std::string(308, '0') + ".000000*(1-clock)+-1" + std::string(308, '0') +
           ".000000*clock)  (0.500000+(0.250000-0.500000)*clock) \n",
       big + " -> -" + big + " ..\n0.500000 -> 0.250000 ..\n"},
      // mismatches end the line, not the run
      {"color Red\nx 1\n", "color Blue\nx 2\n",
       "#if (clock < 0.5)\ncolor Red\n#else\ncolor Blue\n#end\n"
       "x (1.000000+(2.000000-1.000000)*clock) \n",
       "CANT INTERPOLATE NON NUMERICS..\n1.000000 -> 2.000000 ..\n"},
      {"rotate 5 y\n", "rotate x y\n", "#if (clock < 0.5)\nrotate 5 y\n#else\nrotate x y\n#end\n",
       "Tokens differnt type..\ntok[1]=[2]to[1]= 5 to x\n"},
      {"x 1-2 3\n", "x 1-3 4\n", "#if (clock < 0.5)\nx 1-2 3\n#else\nx 1-3 4\n#end\n", "CANT INTERPOLATE NON NUMERICS..\n"},
      {"x -\n", "x .\n", "#if (clock < 0.5)\nx -\n#else\nx .\n#end\n", "CANT INTERPOLATE NON NUMERICS..\n"},
      {"x 1" + std::string(400, '0') + "\n", "x 2\n",
       "#if (clock < 0.5)\nx 1" + std::string(400, '0') + "\n#else\nx 2\n#end\n",
       "CANT INTERPOLATE NON NUMERICS..\n"},
      // a count mismatch ends the walk in step; the rest of both scenes is aligned
      {"a 1\nbox { <1,2,3> }\nc\n", "a 1\nbox { <1,2> }\nc\n",
       "a 1\n#if (clock < 0.5)\nbox { <1,2,3> }\n#else\nbox { <1,2> }\n#end\nc\n",
       "Different number of tokens in (next significant) line...\n"
       " box { <1,2,3> }\n has 10 tokens..\n box { <1,2> }\n has 8 tokens..\n"},
      {"x 1\n// a\n", "x 2\n// b\ny 3\n",
       "x (1.000000+(2.000000-1.000000)*clock) \n#if (clock >= 0.5)\ny 3\n#end\n",
       "1.000000 -> 2.000000 ..\n"
       "Different number of tokens in (next significant) line...\n"
       "  has 0 tokens..\n y 3\n has 2 tokens..\n"},
      // inputs of different lengths: the longer one's next line is reported,
      // and its lines stand as added or removed
      {"a 1\n", "a 1\nb 2\nc 3\n",
       "a 1\n#if (clock >= 0.5)\nb 2\n#end\n#if (clock >= 0.5)\nc 3\n#end\n",
       "Different number of tokens in (next significant) line...\n"
       "  has 0 tokens..\n b 2\n has 2 tokens..\n"},
      {"a 1\nb 2\n", "a 1\n", "a 1\n#if (clock < 0.5)\nb 2\n#end\n",
       "Different number of tokens in (next significant) line...\n"
       " b 2\n has 2 tokens..\n  has 0 tokens..\n"},
      {"a 1\n", "a 1\n\n// end\n", "a 1\n\n", ""},
      // a differing last line of the shorter input does not end the run
      {"a 1\n}", "a 1\n}\nbox { 1 }\n", "a 1\n}\n#if (clock >= 0.5)\nbox { 1 }\n#end\n",
       "Different number of tokens in (next significant) line...\n"
       "  has 0 tokens..\n box { 1 }\n has 4 tokens..\n"},
      {"a 1\nb 2", "a 1\nb 3\n\n// c\n",
       "a 1\nb (2.000000+(3.000000-2.000000)*clock) \n\n", "2.000000 -> 3.000000 ..\n"},
      {"a 1\nb 3\n\n// c\n", "a 1\nb 2",
       "a 1\nb (3.000000+(2.000000-3.000000)*clock) \n\n", "3.000000 -> 2.000000 ..\n"},
      // both end in differing comments: a lone line feed
      {"a\n// x\n", "a\n// y\n", "a\n\n", ""},
      // last lines without line feed
      {"a\nb", "a\nb", "a\nb", ""},
      {"a 1", "a 2", "a (1.000000+(2.000000-1.000000)*clock) \n",
       "1.000000 -> 2.000000 ..\n"},
      {"b 2\n", "b 2", "b 2\n", ""},
      {"a 1\n// x\nb 2", "a 1\n// y\nb 3",
       "a 1\nb (2.000000+(3.000000-2.000000)*clock) \n",
       "2.000000 -> 3.000000 ..\n"},
      // warnings: first side's lines, then the second's, then the walk
      {"a+1\n", "a+2\n", "a+ (1.000000+(2.000000-1.000000)*clock) \n",
       "Parse Warning: NULL found @ 1=43\nParse Warning: NULL found @ 1=43\n"
       "1.000000 -> 2.000000 ..\n"},
      {"a+1\n", "ab+2\n", "#if (clock < 0.5)\na+1\n#else\nab+2\n#end\n",
       "Parse Warning: NULL found @ 1=43\nParse Warning: NULL found @ 2=43\n"
       "CANT INTERPOLATE NON NUMERICS..\n"},
      // white space kept between words and numbers and inside strings
      {"rotate 30 scale 2\n", "rotate 30 scale 3\n",
       "rotate 30 scale (2.000000+(3.000000-2.000000)*clock) \n",
       "2.000000 -> 3.000000 ..\n"},
      {"color rgb <1,0,0> // red\n", "color rgb <1,0,0> // rot\n",
       "color rgb<1,0,0>\n", ""},
      {"a + b x1 //\n", "a + b x1 // \n", "a + b x1\n",
       "Parse Warning: NULL found @ 2=43\nParse Warning: NULL found @ 2=43\n"},
      {"text { ttf \"timrom.ttf\" \"target: enemy  base\" 0.1, 0 }\n",
       "text { ttf \"timrom.ttf\" \"target: enemy  base\" 0.2, 0 }\n",
       "text{ttf \"timrom.ttf\" \"target: enemy  base\""
       " (0.100000+(0.200000-0.100000)*clock) ,0}\n",
       "Parse Warning: NULL found @ 31=58\nParse Warning: NULL found @ 31=58\n"
       "0.100000 -> 0.200000 ..\n"},
      // a leading minus that subtracts keeps a plus before the expression
      {"x=rand(S) -0.5\n", "x=rand(S) -0.25\n",
       "x=rand(S)+ (-0.500000+(-0.250000--0.500000)*clock) \n",
       "-0.500000 -> -0.250000 ..\n"},
      {"rotate -45\n", "rotate 45\n",
       "rotate+ (-45.000000+(45.000000--45.000000)*clock) \n",
       "-45.000000 -> 45.000000 ..\n"},
      {"-1 2\n", "-2 2\n", "+ (-1.000000+(-2.000000--1.000000)*clock) 2\n",
       "-1.000000 -> -2.000000 ..\n"},
      {"<1,-2> =-1 (-1\n", "<1,-3> =-2 (-2\n",
       "<1, (-2.000000+(-3.000000--2.000000)*clock) >="
       " (-1.000000+(-2.000000--1.000000)*clock) ("
       " (-1.000000+(-2.000000--1.000000)*clock) \n",
       "-2.000000 -> -3.000000 ..\n-1.000000 -> -2.000000 ..\n"
       "-1.000000 -> -2.000000 ..\n"},
      // digits that are part of a name or of an exponent are not a number
      {"pigment { color Gray20 }\n", "pigment { color Gray80 }\n",
       "#if (clock < 0.5)\npigment{color Gray20}\n#else\npigment{color Gray80}\n#end\n",
       "CANT INTERPOLATE NON NUMERICS..\n"},
      {"texture { T_Gold_1A }\n", "texture { T_Gold_3C }\n",
       "#if (clock < 0.5)\ntexture{T_Gold_1A}\n#else\ntexture{T_Gold_3C}\n#end\n",
       "CANT INTERPOLATE NON NUMERICS..\n"},
      {"x <P1.x, 2>\n", "x <P2.x, 3>\n", "#if (clock < 0.5)\nx<P1.x,2>\n#else\nx<P2.x,3>\n#end\n", "CANT INTERPOLATE NON NUMERICS..\n"},
      {"x Pos-0.5\n", "x Pos-0.25\n",
       "x Pos+ (-0.500000+(-0.250000--0.500000)*clock) \n",
       "-0.500000 -> -0.250000 ..\n"},
      {"x <1.5e-01, 0, 0>\n", "x <2.5e-01, 0, 0>\n",
       "#if (clock < 0.5)\nx<1.5e-01,0,0>\n#else\nx<2.5e-01,0,0>\n#end\n",
       "CANT INTERPOLATE NON NUMERICS..\n"},
      {"x 5e-01\n", "x 5e-02\n", "#if (clock < 0.5)\nx 5e-01\n#else\nx 5e-02\n#end\n", "CANT INTERPOLATE NON NUMERICS..\n"},
      {"x 1e+3\n", "x 1e+4\n", "#if (clock < 0.5)\nx 1e+3\n#else\nx 1e+4\n#end\n",
       "Parse Warning: NULL found @ 4=43\nParse Warning: NULL found @ 4=43\n"
       "CANT INTERPOLATE NON NUMERICS..\n"},
      {"x 2E4\n", "x 2E5\n", "#if (clock < 0.5)\nx 2E4\n#else\nx 2E5\n#end\n", "CANT INTERPOLATE NON NUMERICS..\n"},
      // a variable named e is not an exponent, nor is an e after white space
      {"x e-1 2*e-1\n", "x e-3 2*e-4\n",
       "x e+ (-1.000000+(-3.000000--1.000000)*clock) 2*e+"
       " (-1.000000+(-4.000000--1.000000)*clock) \n",
       "Parse Warning: NULL found @ 7=42\nParse Warning: NULL found @ 7=42\n"
       "-1.000000 -> -3.000000 ..\n-1.000000 -> -4.000000 ..\n"},
      {"x 2 e-1\n", "x 2 e-3\n", "x 2 e+ (-1.000000+(-3.000000--1.000000)*clock) \n",
       "-1.000000 -> -3.000000 ..\n"},
      {"x 1/2\n", "x 1/3\n", "x 1/ (2.000000+(3.000000-2.000000)*clock) \n",
       "2.000000 -> 3.000000 ..\n"},
      // text inside a string is text: its numbers and its spacing
      {"s \"Score 10\"\n", "s \"Score 20\"\n",
       "#if (clock < 0.5)\ns \"Score 10\"\n#else\ns \"Score 20\"\n#end\n",
       "CANT INTERPOLATE NON NUMERICS..\n"},
      {"s \"tex1.png\"\n", "s \"tex2.png\"\n",
       "#if (clock < 0.5)\ns \"tex1.png\"\n#else\ns \"tex2.png\"\n#end\n",
       "CANT INTERPOLATE NON NUMERICS..\n"},
      {"s \"A   B\" 1\n", "s \"A B\" 2\n",
       "#if (clock < 0.5)\ns \"A   B\" 1\n#else\ns \"A B\" 2\n#end\n", "CANT INTERPOLATE NON NUMERICS..\n"},
      // an escaped quote neither opens nor closes a string
      {"s \"say \\\"hi  there\\\"\" 1\n", "s \"say \\\"hi  there\\\"\" 2\n",
       "s \"say \\\"hi  there\\\"\" (1.000000+(2.000000-1.000000)*clock) \n",
       "Parse Warning: NULL found @ 7=92\nParse Warning: NULL found @ 18=92\n"
       "Parse Warning: NULL found @ 7=92\nParse Warning: NULL found @ 18=92\n"
       "1.000000 -> 2.000000 ..\n"},
      // an escaped backslash does not escape the quote after it
      {"s \"C:\\\\\"  x 1\n", "s \"C:\\\\\"  x 2\n",
       "s \"C:\\\\\" x (1.000000+(2.000000-1.000000)*clock) \n",
       "Parse Warning: NULL found @ 4=58\nParse Warning: NULL found @ 5=92\n"
       "Parse Warning: NULL found @ 6=92\nParse Warning: NULL found @ 4=58\n"
       "Parse Warning: NULL found @ 5=92\nParse Warning: NULL found @ 6=92\n"
       "1.000000 -> 2.000000 ..\n"},
      // white space outside strings may differ
      {"x  1 \"a  b\"  2\n", "x 1 \"a  b\" 3\n",
       "x 1 \"a  b\" (2.000000+(3.000000-2.000000)*clock) \n", "2.000000 -> 3.000000 ..\n"},
      // a byte-order mark is no text; the output has one if the start scene has
      {"\xEF\xBB\xBFx 1\ny 2\n", "x 1\ny 3\n",
       "\xEF\xBB\xBFx 1\ny (2.000000+(3.000000-2.000000)*clock) \n", "2.000000 -> 3.000000 ..\n"},
      {"x 1\ny 2\n", "\xEF\xBB\xBFx 1\ny 3\n",
       "x 1\ny (2.000000+(3.000000-2.000000)*clock) \n", "2.000000 -> 3.000000 ..\n"},
      {"\xEF\xBB\xBFx 1\ny 2\n", "\xEF\xBB\xBFx 1\ny 3\n",
       "\xEF\xBB\xBFx 1\ny (2.000000+(3.000000-2.000000)*clock) \n", "2.000000 -> 3.000000 ..\n"},
      {"\xEF\xBB\xBF", "", "\xEF\xBB\xBF", ""},
      // runs of equal lines, ending in a differing line or a cut-off one
      {"a 1\nb 2\nc 3\nd 4\nsame 1\nsame 1\nsame 1\n",
       "a 1\nb 2\nc 3\nd 4\nsame 1\nsame 1\nsame 2\n",
       "a 1\nb 2\nc 3\nd 4\nsame 1\nsame 1\nsame (1.000000+(2.000000-1.000000)*clock) \n",
       "1.000000 -> 2.000000 ..\n"},
      {"a\nb\nc\nd 1", "a\nb\nc\nd 2", "a\nb\nc\nd (1.000000+(2.000000-1.000000)*clock) \n",
       "1.000000 -> 2.000000 ..\n"},
      // a token longer than the merged line's window, and than a small
      // writer's buffer, goes out whole
      {"x " + std::string(10000, 'a') + " 1\n", "x " + std::string(10000, 'a') + " 2\n",
       "x " + std::string(10000, 'a') + " (1.000000+(2.000000-1.000000)*clock) \n",
       "1.000000 -> 2.000000 ..\n"},
      // more differing numbers on a line than one room of console lines holds
      {"v" + times(" 1", 50) + "\n", "v" + times(" 2", 50) + "\n",
       "v" + times(" (1.000000+(2.000000-1.000000)*clock) ", 50) + "\n",
       times("1.000000 -> 2.000000 ..\n", 50)},
      // no limit on tokens a line
      {long_line(1), long_line(2),
       long_line(0).substr(0, long_line(0).size() - 2) +
           " (1.000000+(2.000000-1.000000)*clock) \n",
       "1.000000 -> 2.000000 ..\n"},
  };
  for (const auto& c : cases) {
    Result r = morph(c.a, c.b);
    EXPECT_EQ(r.output, c.output) << c.a << "---\n" << c.b;
    EXPECT_EQ(r.console, c.console) << c.a << "---\n" << c.b;
    // With output off the console says the same.
    EXPECT_EQ(morph(c.a, c.b, false).console, c.console) << c.a;
    // Every line's tokens counted, then read again one by one as the pair
    // is merged, as for a long line.
    Result streamed = morph(c.a, c.b, true, 1 << 18, 1 << 20, 0);
    EXPECT_EQ(streamed.output, c.output) << c.a << "---\n" << c.b;
    EXPECT_EQ(streamed.console, c.console) << c.a << "---\n" << c.b;
    // Lines and runs of equal lines falling on every buffer edge.
    for (std::size_t buffer : {2, 3, 5, 8, 13, 64, 700})
      for (std::size_t chunk : {1, 4, 7}) {
        Result small = morph(c.a, c.b, true, buffer, chunk);
        EXPECT_EQ(small.output, c.output) << c.a << " buffer " << buffer << " chunk " << chunk;
        EXPECT_EQ(small.console, c.console) << c.a << " buffer " << buffer << " chunk " << chunk;
      }
  }
}

// Numbers in the printed form with one to nine digits before the point,
// which the quick path copies and checks from their digits, beside shapes
// it must leave to the exact forms: a leading zero, -0, seventeen bytes,
// five or seven decimals, ".5".
TEST(Morph, PrintedForms) {
  static const struct {
    std::string a, b, output, console;
  } cases[] = {
      {"v <12.345678, -123.456789, 99999999.000000>\n",
       "v <13.345678, -120.456789, 123456789.000000>\n",
       "v< (12.345678+(13.345678-12.345678)*clock) , (-123.456789+(-120.456789--123.456789)*clock) ,"
       " (99999999.000000+(123456789.000000-99999999.000000)*clock) >\n",
       "12.345678 -> 13.345678 ..\n-123.456789 -> -120.456789 ..\n"
       "99999999.000000 -> 123456789.000000 ..\n"},
      {"v 012.345678 -0.000000 -00.500000\n", "v 013.345678 -10.000000 -00.750000\n",
       "v (12.345678+(13.345678-12.345678)*clock) + (0.000000+(-10.000000-0.000000)*clock) +"
       " (-0.500000+(-0.750000--0.500000)*clock) \n",
       "12.345678 -> 13.345678 ..\n0.000000 -> -10.000000 ..\n-0.500000 -> -0.750000 ..\n"},
      {"v -123456789.000000 1234567890.000000\n", "v -123456788.000000 1234567891.000000\n",
       "v+ (-123456789.000000+(-123456788.000000--123456789.000000)*clock) "
       " (1234567890.000000+(1234567891.000000-1234567890.000000)*clock) \n",
       "-123456789.000000 -> -123456788.000000 ..\n"
       "1234567890.000000 -> 1234567891.000000 ..\n"},
      // a+(b-a) is not b in doubles: the other form
      {"v <-89157.497081, 204640775.037629, 61790092.601906, 4542089.663723>\n",
       "v <2073.635017, -4555.270512, -713494.427374, 687.280058>\n",
       "v< (-89157.497081*(1-clock)+2073.635017*clock) ,"
       " (204640775.037629*(1-clock)+-4555.270512*clock) ,"
       " (61790092.601906*(1-clock)+-713494.427374*clock) ,"
       " (4542089.663723*(1-clock)+687.280058*clock) >\n",
       "-89157.497081 -> 2073.635017 ..\n204640775.037629 -> -4555.270512 ..\n"
       "61790092.601906 -> -713494.427374 ..\n4542089.663723 -> 687.280058 ..\n"},
      // the same, where no sign changes (a number that changes sign goes
      // to the walk)
      {"v <43427281.680499, 59906.570174, -756125.214726, -49710168.038410>\n",
       "v <24.389853, 11.766701, -807.206442, -21951.218610>\n",
       "v< (43427281.680499*(1-clock)+24.389853*clock) , (59906.570174*(1-clock)+11.766701*clock) ,"
       " (-756125.214726*(1-clock)+-807.206442*clock) ,"
       " (-49710168.038410*(1-clock)+-21951.218610*clock) >\n",
       "43427281.680499 -> 24.389853 ..\n59906.570174 -> 11.766701 ..\n"
       "-756125.214726 -> -807.206442 ..\n-49710168.038410 -> -21951.218610 ..\n"},
      {"x 1 -12.500000 - -123.250000\n", "x 1 -13.500000 - -124.250000\n",
       "x 1+ (-12.500000+(-13.500000--12.500000)*clock) -+"
       " (-123.250000+(-124.250000--123.250000)*clock) \n",
       "-12.500000 -> -13.500000 ..\n-123.250000 -> -124.250000 ..\n"},
      {"v 10.00000 10.0000000 0.500000\n", "v 11.00000 11.0000000 .500001\n",
       "v (10.000000+(11.000000-10.000000)*clock)  (10.0000000+(11.0000000-10.0000000)*clock) "
       " (0.500000+(0.500001-0.500000)*clock) \n",
       "10.000000 -> 11.000000 ..\n10.000000 -> 11.000000 ..\n0.500000 -> 0.500001 ..\n"},
  };
  for (const auto& c : cases) expect_both_ways(c.a, c.b, c.output, c.console);
}

// Pairs that cannot be merged all through: written as a switch at clock 0.5,
// or, where POV-Ray takes no directive, as the start's line; and the rest of
// both scenes after a token-count mismatch, aligned line with line.
TEST(Morph, Switches) {
  const std::string cant = "CANT INTERPOLATE NON NUMERICS..\n";
  const std::string sw = "#if (clock < 0.5)\n";
  static const struct {
    std::string a, b, output, console;
  } cases[] = {
      {"texture { T_Wood1 } rotate 30\n", "texture { T_Wood10 } rotate 40\n",
       sw + "texture{T_Wood1}rotate 30\n#else\ntexture{T_Wood10}rotate 40\n#end\n", cant},
      // the brace of the block around a value left open ends the value: the
      // next line is free, and switches alone
      {"union {\n  sphere { 0, 1 }\n  #declare R = 1 }\nbox { 0, 1 pigment { Red } }\n",
       "union {\n  sphere { 0, 1 }\n  #declare R = 1 }\nbox { 0, 1 pigment { Blue } }\n",
       "union {\n  sphere { 0, 1 }\n  #declare R = 1 }\n" + sw +
           "box{0,1 pigment{Red}}\n#else\nbox{0,1 pigment{Blue}}\n#end\n",
       cant},
      {"rotate 30*x\n", "rotate 40*y\n",
       sw + "rotate (30.000000+(40.000000-30.000000)*clock) *x\n#else\n"
            "rotate (30.000000+(40.000000-30.000000)*clock) *y\n#end\n",
       "Parse Warning: NULL found @ 9=42\nParse Warning: NULL found @ 9=42\n"
       "30.000000 -> 40.000000 ..\n" + cant},
      // equal tokens that white space parts in one line only, where
      // without it they read as one: a name and digits, a number and its
      // exponent; the console is the walk's as though they merged
      {"x1 2\n", "x 1 3\n", sw + "x1 2\n#else\nx 1 3\n#end\n", "2.000000 -> 3.000000 ..\n"},
      {"a 1e5\n", "a 1 e5\n", sw + "a 1e5\n#else\na 1 e5\n#end\n", ""},
      {"x 1 y 2\n", "x 2 y2\n",
       sw + "x (1.000000+(2.000000-1.000000)*clock) y 2\n#else\n"
            "x (1.000000+(2.000000-1.000000)*clock) y2\n#end\n",
       "1.000000 -> 2.000000 ..\n"},
      // where white space parts nothing POV-Ray reads, the start's stands
      {"x*2 Pos-1 3\n", "x * 2 Pos -1 4\n", "x*2 Pos-1 (3.000000+(4.000000-3.000000)*clock) \n",
       "Parse Warning: NULL found @ 1=42\nParse Warning: NULL found @ 2=42\n"
       "3.000000 -> 4.000000 ..\n"},
      {"rotate 5 scale 2\n", "rotate x scale 3\n",
       sw + "rotate 5 scale 2\n#else\nrotate x scale 3\n#end\n",
       "Tokens differnt type..\ntok[1]=[2]to[1]= 5 to x\n"},
      // each branch follows its own string state
      {"t \"A\" \"B  C\"\n", "t A \"B  C\"\n", sw + "t \"A\" \"B  C\"\n#else\nt A \"B  C\"\n#end\n",
       cant},
      // a line of a block directive: the start's line alone
      {"#while (On)\n", "#while (Off)\n", "#while(On)\n", cant},
      {"# else pigment { Red }\n", "# else pigment { Blue }\n", "# else pigment{Red}\n", cant},
      // inside a multi-line array initializer the switch takes in the whole
      // declaration; a one-line one switches alone
      {"#declare A = array[2] {\n  T_Stone1,\n  T_Stone2 }\nx T_Stone1\n",
       "#declare A = array[2] {\n  T_Stone3,\n  T_Stone4 }\nx T_Stone3\n",
       sw + "#declare A = array[2] {\nT_Stone1,\nT_Stone2}\n#else\n#declare A = array[2] {\n"
            "T_Stone3,\nT_Stone4}\n#end\n" + sw + "x T_Stone1\n#else\nx T_Stone3\n#end\n",
       cant + cant + cant},
      {"#declare A = array[2] { T_Stone1, 2 }\n", "#declare A = array[2] { T_Stone3, 2 }\n",
       sw + "#declare A=array[2]{T_Stone1,2}\n#else\n#declare A=array[2]{T_Stone3,2}\n#end\n",
       cant},
      // in the arguments of a macro call that spans lines, and on its first
      // line: the whole call
      {"object { F(1, Red,\n  Red, 2) }\nc Red\n", "object { F(1, Blue,\n  Blue, 2) }\nc Blue\n",
       sw + "object{F(1,Red,\nRed,2)}\n#else\nobject{F(1,Blue,\nBlue,2)}\n#end\n" + sw +
           "c Red\n#else\nc Blue\n#end\n",
       cant + cant + cant},
      // inside a /* */ comment across lines, on the line that opens it and
      // the one that closes it: the whole comment, its lines as they stand;
      // after it, the line alone
      {"/* notes\n  color Red\n*/\nc Red\n", "/* notes\n  color Blue\n*/\nc Blue\n",
       sw + "/* notes\n  color Red\n*/\n#else\n/* notes\n  color Blue\n*/\n#end\n" + sw +
           "c Red\n#else\nc Blue\n#end\n",
       cant + cant},
      {"c Red /* a\n b */\n", "c Blue /* a\n b */\n",
       sw + "c Red /* a\n b */\n#else\nc Blue /* a\n b */\n#end\n",
       "Parse Warning: NULL found @ 7=42\nParse Warning: NULL found @ 8=42\n" + cant},
      {"/* a\n b */ c Red\n", "/* a\n b */ c Blue\n",
       sw + "/* a\n b */ c Red\n#else\n/* a\n b */ c Blue\n#end\n",
       "Parse Warning: NULL found @ 3=42\nParse Warning: NULL found @ 3=42\n" + cant},
      // nested: the first '*/' closes the inner one only
      {"/* a /* b */\n c Red */ d Red\ne Red\n", "/* a /* b */\n c Blue */ d Blue\ne Blue\n",
       sw + "/* a /* b */\n c Red */ d Red\n#else\n/* a /* b */\n c Blue */ d Blue\n#end\n" + sw +
           "e Red\n#else\ne Blue\n#end\n",
       "Parse Warning: NULL found @ 7=42\nParse Warning: NULL found @ 8=42\n" + cant + cant},
      // a count mismatch: the pair switches, the next pairs match and glide
      {"x 1\npigment { color White }\nsphere { 0, 1 }\nbox { 1 }\n",
       "x 2\npigment { color Gray20 }\nsphere { 0, 2 }\nbox { 1 }\n",
       "x (1.000000+(2.000000-1.000000)*clock) \n" + sw + "pigment { color White }\n#else\n"
       "pigment { color Gray20 }\n#end\nsphere{0, (1.000000+(2.000000-1.000000)*clock) }\n"
       "box { 1 }\n",
       "1.000000 -> 2.000000 ..\nDifferent number of tokens in (next significant) line...\n"
       " pigment { color White }\n has 5 tokens..\n pigment { color Gray20 }\n has 6 tokens..\n"},
      // an inserted line stands in the end's frames alone; what follows is
      // paired again
      {"x 1\ny 2\n// a\nz 3", "x 1\nw 0 0\ny 2\nz 3",
       "x 1\n#if (clock >= 0.5)\nw 0 0\n#end\ny 2\nz 3",
       "Different number of tokens in (next significant) line...\n y 2\n has 2 tokens..\n"
       " w 0 0\n has 3 tokens..\n"},
      // after the mismatch, a block directive and open brackets glide where
      // their lines match; an #end that differs takes in its block, whose
      // lines glide in both branches
      {"a 1\n#while (I < 3)\n  f(1,\n  2)\n#end\n", "a 1 2\n#while (I < 4)\n  f(1,\n  3)\n# end\n",
       "#if (clock < 0.5)\na 1\n#else\na 1 2\n#end\n" + sw +
           "#while(I< (3.000000+(4.000000-3.000000)*clock) )\n"
           "  f(1,\n (2.000000+(3.000000-2.000000)*clock) )\n#end\n#else\n"
           "#while(I< (3.000000+(4.000000-3.000000)*clock) )\n"
           "  f(1,\n (2.000000+(3.000000-2.000000)*clock) )\n# end\n#end\n",
       "Different number of tokens in (next significant) line...\n a 1\n has 2 tokens..\n"
       " a 1 2\n has 3 tokens..\n"},
      // the longer input's tail against nothing
      {"a 1\nb 2\n", "a 1\n", "a 1\n" + sw + "b 2\n#end\n",
       "Different number of tokens in (next significant) line...\n b 2\n has 2 tokens..\n"
       "  has 0 tokens..\n"},
      // a '//' in a string ends the tokens there: the lines go out whole
      {"image_map { png \"http://a.png\" } scale 1\n", "image_map { png \"http://b.png\" } scale 2\n",
       sw + "image_map { png \"http://a.png\" } scale 1\n#else\n"
            "image_map { png \"http://b.png\" } scale 2\n#end\n",
       "Parse Warning: NULL found @ 21=58\nParse Warning: NULL found @ 21=58\n"},
      {"t \"a//b\" 1\n", "t \"a//b\" 2", sw + "t \"a//b\" 1\n#else\nt \"a//b\" 2\n#end\n", ""},
      // and so does one inside a /* */ comment, whose '*/' it would cut off
      {"a 1 /* b */\nx\n", "a 2 /* b c d // */\nx\n",
       sw + "a 1 /* b */\n#else\na 2 /* b c d // */\n#end\nx\n",
       "Parse Warning: NULL found @ 5=42\nParse Warning: NULL found @ 9=42\n"
       "Parse Warning: NULL found @ 5=42\n1.000000 -> 2.000000 ..\nTokens differnt type..\n"
       "tok[5]=[-1]to[1]= * to c\n"},
      // a line without tokens is passed over on the console as the lines
      // read one by one, also inside a string or a comment from an
      // earlier line, where the output keeps it in its scene's branch
      {"#declare S = \"Score\ny 1\";\nbox { 0, 1 }\n",
       "#declare S = \"Score\n// only here\ny 1\";\nbox { 0, 2 }\n",
       sw + "#declare S = \"Score\ny 1\";\n#else\n#declare S = \"Score\n// only here\ny 1\";\n"
            "#end\nbox{0, (1.000000+(2.000000-1.000000)*clock) }\n",
       "Parse Warning: NULL found @ 4=59\nParse Warning: NULL found @ 4=59\n"
       "1.000000 -> 2.000000 ..\n"},
      {"/* a\n x 1\n*/\ny 1\n", "/* a\n\n x 2\n*/\ny 2\n",
       sw + "/* a\n x 1\n*/\n#else\n/* a\n\n x 2\n*/\n#end\ny (1.000000+(2.000000-1.000000)*clock) \n",
       "1.000000 -> 2.000000 ..\n1.000000 -> 2.000000 ..\n"},
      // where a scene ends inside the string, the start's lines stand
      {"x \"Score\ny 1\nbox { 1 }\n", "x \"Score\n// only here\ny 1\nbox { 2 }\n",
       "x \"Score\ny 1\nbox { 1 }\n", "1.000000 -> 2.000000 ..\n"},
      // the count lines show the line read after the one passed over
      {"x \"Score\ny;1\n", "x \"Score\n// y 2\n",
       sw + "x \"Score\ny;1\n#else\nx \"Score\n// y 2\n#end\n",
       "Parse Warning: NULL found @ 1=59\nDifferent number of tokens in (next significant) "
       "line...\n y;1\n has 3 tokens..\n  has 0 tokens..\n"},
      {"#declare S = \"Score\ny;1\";\nx\n", "#declare S = \"Score\n// y 2\n\";\nx\n",
       sw + "#declare S = \"Score\ny;1\";\n#else\n#declare S = \"Score\n// y 2\n\";\n#end\nx\n",
       "Parse Warning: NULL found @ 1=59\nParse Warning: NULL found @ 4=59\n"
       "Parse Warning: NULL found @ 1=59\nDifferent number of tokens in (next significant) "
       "line...\n y;1\";\n has 5 tokens..\n \";\n has 2 tokens..\n"},
      // every decimal of the tokens is kept in the expression
      {"v 0.0000019787 007.25 -0 .5\n", "v -0.0000019787 0.1234567 2 123456789012345678901\n",
       "v (0.0000019787+(-0.0000019787-0.0000019787)*clock) "
       " (7.250000*(1-clock)+0.1234567*clock) "
       "+ (0.000000+(2.000000-0.000000)*clock) "
       " (0.500000+(123456789012345678901.000000-0.500000)*clock) \n",
       "0.000002 -> -0.000002 ..\n7.250000 -> 0.123457 ..\n0.000000 -> 2.000000 ..\n"
       "0.500000 -> 123456789012345683968.000000 ..\n"},
  };
  for (const auto& c : cases) {
    expect_both_ways(c.a, c.b, c.output, c.console);
    Result small = morph(c.a, c.b, true, 5, 3);
    EXPECT_EQ(small.output, c.output) << c.a << " small buffers";
  }
}

// A switch of a start line and an end line, and the expression of two
// whole numbers.
std::string switched(const std::string& a, const std::string& b) {
  return "#if (clock < 0.5)\n" + a + "#else\n" + b + "#end\n";
}
std::string glide(int a, int b) {
  return " (" + std::to_string(a) + ".000000+(" + std::to_string(b) + ".000000-" +
         std::to_string(a) + ".000000)*clock) ";
}
std::string numbers(int a, int b) {
  return std::to_string(a) + ".000000 -> " + std::to_string(b) + ".000000 ..\n";
}

// Where a pair cannot glide and no switch may stand around it alone, the
// switch takes in the smallest stretch of both scenes around it where one
// may: each context (brackets, an initializer, a comment, a string across
// lines, a declaration's value, texture layers, a macro body, a block), a
// context opened in one scene only, counts that differ inside one, and the
// start's line where the hold's bound or the scene's end leaves no place.
TEST(Morph, GrownSwitches) {
  // A sor whose count differs, as rows below take it.
  static const std::string sor2 = "sor { 2,\n<0,0>, <1,1>\nscale 2 pigment { Red }\n}\n",
                           sor3 = "sor { 3,\n<0,0>, <1,1>\n, <0,2>\n}\n";
  static const struct {
    std::string a, b, output, notes;
    std::size_t hold = AlignBounds{}.hold_bytes;
    bool counted = true;  // the tally counts each "a -> b" line of the console
    std::string console = {};  // where given, the exact console
  } cases[] = {
      // an array initializer across lines: the whole declaration
      {"#declare C = array[3] {\n" "  Red,\n" "  Green,\n" "  Blue\n" "}\n" "x 1\n",
       "#declare C = array[3] {\n" "  Yellow,\n" "  Green,\n" "  Blue\n" "}\n" "x 2\n",
       "#if (clock < 0.5)\n" "#declare C = array[3] {\n" "Red,\n" "  Green,\n" "  Blue\n" "}\n"
           "#else\n" "#declare C = array[3] {\n" "Yellow,\n" "  Green,\n" "  Blue\n" "}\n" "#end\n"
           "x (1.000000+(2.000000-1.000000)*clock) \n",
       "scenetween: a.pov:2: b.pov:2: Red and Yellow are not numbers; the switch grows to the "
       "lines around it\n"
           "scenetween: a.pov:1-5: b.pov:1-5: these lines switch at clock 0.5 as one: no switch "
           "can stand inside them\n"},
      // a macro call across lines: the whole call
      {"Ball(\n" "  <0, 0, 0>,\n" "  Red\n" ")\n",
       "Ball(\n" "  <1, 0, 0>,\n" "  Blue\n" ")\n",
       "#if (clock < 0.5)\n" "Ball(\n" "< (0.000000+(1.000000-0.000000)*clock) ,0,0>,\n" "Red\n"
           ")\n" "#else\n" "Ball(\n" "< (0.000000+(1.000000-0.000000)*clock) ,0,0>,\n" "Blue\n"
           ")\n" "#end\n",
       "scenetween: a.pov:3: b.pov:3: Red and Blue are not numbers; the switch grows to the "
       "lines around it\n"
           "scenetween: a.pov:1-4: b.pov:1-4: these lines switch at clock 0.5 as one: no switch "
           "can stand inside them\n"},
      // a declared texture's layers: the whole declaration
      {"#declare T =\n" "texture { pigment { color Red } }\n" "texture { finish { phong 1 } }\n"
          "sphere { 0, 1 }\n",
       "#declare T =\n" "texture { pigment { color Red } }\n" "texture { finish { specular 1 } }\n"
           "sphere { 0, 1 }\n",
       "#if (clock < 0.5)\n" "#declare T =\n" "texture { pigment { color Red } }\n"
           "texture{finish{phong 1}}\n" "#else\n" "#declare T =\n"
           "texture { pigment { color Red } }\n" "texture{finish{specular 1}}\n" "#end\n"
           "sphere { 0, 1 }\n",
       "scenetween: a.pov:3: b.pov:3: phong and specular are not numbers; the switch grows to "
       "the lines around it\n"
           "scenetween: a.pov:1-3: b.pov:1-3: these lines switch at clock 0.5 as one: no switch "
           "can stand inside them\n"},
      // a declaration's value across lines: the whole declaration
      {"#declare R = 0.5\n" "  + 0.25 * 1;\n" "sphere { 0, R }\n",
       "#declare R = 0.5\n" "  + 0.25 * pi;\n" "sphere { 0, R }\n",
       "#if (clock < 0.5)\n" "#declare R = 0.5\n" "+ 0.25 * 1;\n" "#else\n" "#declare R = 0.5\n"
           "+ 0.25 * pi;\n" "#end\n" "sphere { 0, R }\n",
       "scenetween: a.pov:2: b.pov:2: 1 and pi are tokens of different kinds; the switch grows "
       "to the lines around it\n"
           "scenetween: a.pov:1-2: b.pov:1-2: these lines switch at clock 0.5 as one: no switch "
           "can stand inside them\n"},
      // a block directive's line: its whole block, the body merged in both branches
      {"#while (I < N)\n" "  sphere { I, 0.5 }\n" "#end\n",
       "#while (I < M)\n" "  sphere { I, 0.6 }\n" "#end\n",
       "#if (clock < 0.5)\n" "#while(I<N)\n" "sphere{I, (0.500000+(0.600000-0.500000)*clock) }\n"
           "#end\n" "#else\n" "#while(I<M)\n" "sphere{I, (0.500000+(0.600000-0.500000)*clock) }\n"
           "#end\n" "#end\n",
       "scenetween: a.pov:1: b.pov:1: N and M are not numbers; the switch grows to the lines "
       "around it\n"
           "scenetween: a.pov:1-3: b.pov:1-3: these lines switch at clock 0.5 as one: no switch "
           "can stand inside them\n"},
      // a macro body: the whole macro
      {"#macro M()\n" "  pigment { Red }\n" "#end\n" "M()\n",
       "#macro M()\n" "  pigment { Blue }\n" "#end\n" "M()\n",
       "#if (clock < 0.5)\n" "#macro M()\n" "pigment{Red}\n" "#end\n" "#else\n" "#macro M()\n"
           "pigment{Blue}\n" "#end\n" "#end\n" "M()\n",
       "scenetween: a.pov:2: b.pov:2: Red and Blue are not numbers; the switch grows to the "
       "lines around it\n"
           "scenetween: a.pov:1-3: b.pov:1-3: these lines switch at clock 0.5 as one: no switch "
           "can stand inside them\n"},
      // a part of a block: from the block's start to its end
      {"#if (A)\n" "  x 1\n" "#elseif (B)\n" "  x 2\n" "#end\n",
       "#if (A)\n" "  x 1\n" "#elseif (C)\n" "  x 3\n" "#end\n",
       "#if (clock < 0.5)\n" "#if (A)\n" "  x 1\n" "#elseif(B)\n"
           "x (2.000000+(3.000000-2.000000)*clock) \n" "#end\n" "#else\n" "#if (A)\n" "  x 1\n"
           "#elseif(C)\n" "x (2.000000+(3.000000-2.000000)*clock) \n" "#end\n" "#end\n",
       "scenetween: a.pov:3: b.pov:3: B and C are not numbers; the switch grows to the lines "
       "around it\n"
           "scenetween: a.pov:1-5: b.pov:1-5: these lines switch at clock 0.5 as one: no switch "
           "can stand inside them\n"},
      // brackets inside a block: the call alone, the block stays
      {"#if (A)\n" "  f(1,\n" "    Red)\n" "  g Red\n" "#end\n",
       "#if (A)\n" "  f(2,\n" "    Blue)\n" "  g Blue\n" "#end\n",
       "#if (A)\n" "#if (clock < 0.5)\n" "f( (1.000000+(2.000000-1.000000)*clock) ,\n" "Red)\n"
           "#else\n" "f( (1.000000+(2.000000-1.000000)*clock) ,\n" "Blue)\n" "#end\n"
           "#if (clock < 0.5)\n" "g Red\n" "#else\n" "g Blue\n" "#end\n" "#end\n",
       "scenetween: a.pov:3: b.pov:3: Red and Blue are not numbers; the switch grows to the "
       "lines around it\n"
           "scenetween: a.pov:2-3: b.pov:2-3: these lines switch at clock 0.5 as one: no switch "
           "can stand inside them\n"
           "scenetween: a.pov:4: b.pov:4: Red and Blue are not numbers; the line switches at "
           "clock 0.5\n"},
      // a string across lines: from its first line to its last
      {"t Red \"ab\n" "cd\"\n" "u 1\n",
       "t Blue \"ab\n" "cd\"\n" "u 2\n",
       "#if (clock < 0.5)\n" "t Red \"ab\n" "cd\"\n" "#else\n" "t Blue \"ab\n" "cd\"\n" "#end\n"
           "u (1.000000+(2.000000-1.000000)*clock) \n",
       "scenetween: a.pov:1: b.pov:1: Red and Blue are not numbers; the switch grows to the "
       "lines around it\n"
           "scenetween: a.pov:1-2: b.pov:1-2: these lines switch at clock 0.5 as one: no switch "
           "can stand inside them\n"},
      // brackets opened in the end scene only
      {"c Red 1\n" "d 2 3\n" "e 4\n",
       "c ( 1\n" "d 2 )\n" "e 5\n",
       "#if (clock < 0.5)\n" "c Red 1\n" "d 2 3\n" "#else\n" "c(1\n" "d 2)\n" "#end\n"
           "e (4.000000+(5.000000-4.000000)*clock) \n",
       "scenetween: a.pov:1: b.pov:1: Red and ( are tokens of different kinds; the switch grows "
       "to the lines around it\n"
           "scenetween: a.pov:2: b.pov:2: 3 and ) are tokens of different kinds; the switch "
           "grows to the lines around it\n"
           "scenetween: a.pov:1-2: b.pov:1-2: these lines switch at clock 0.5 as one: no switch "
           "can stand inside them\n"},
      // counts that differ inside brackets: the rest begins at the call
      {"Ball(\n" "  Red\n" ")\n" "x 1\n",
       "Ball(\n" "  Red, 2\n" ")\n" "x 2\n",
       "#if (clock < 0.5)\n" "Ball(\n" "  Red\n" ")\n" "#else\n" "Ball(\n" "  Red, 2\n" ")\n"
           "#end\n" "x (1.000000+(2.000000-1.000000)*clock) \n",
       "scenetween: a.pov:2: b.pov:2: 1 token against 3; from here the rest of both scenes is "
       "aligned line with line\n"
           "scenetween: a.pov:1-3: b.pov:1-3: 1 line replaced; no directive can stand there, so "
           "the stretch around it switches whole at clock 0.5\n"},
      // a scene that ends inside brackets: the start's line stands
      {"f(\n" "  Red\n",
       "f(\n" "  Blue\n",
       "f(\n" "Red\n",
       "scenetween: a.pov:2: b.pov:2: Red and Blue are not numbers; the scenes end before a "
       "switch can stand around it, so the start scene's line is kept\n"},
      // an object's declaration on one line switches alone
      {"#declare P = pigment { Red }\n" "sphere { 0, 1 pigment { P } }\n",
       "#declare P = pigment { Blue }\n" "sphere { 0, 1 pigment { P } }\n",
       "#if (clock < 0.5)\n" "#declare P=pigment{Red}\n" "#else\n" "#declare P=pigment{Blue}\n"
           "#end\n" "sphere { 0, 1 pigment { P } }\n",
       "scenetween: a.pov:1: b.pov:1: Red and Blue are not numbers; the line switches at clock "
       "0.5\n"},
      // brackets inside a block that parts later: the call alone
      {"#if (A)\n" "  Ball(\n" "    Red)\n" "#else\n" "  x 1\n" "#end\n",
       "#if (A)\n" "  Ball(\n" "    Blue)\n" "#else\n" "  x 2\n" "#end\n",
       "#if (A)\n" "#if (clock < 0.5)\n" "  Ball(\n" "Red)\n" "#else\n" "  Ball(\n" "Blue)\n"
           "#end\n" "#else\n" "x (1.000000+(2.000000-1.000000)*clock) \n" "#end\n",
       "scenetween: a.pov:3: b.pov:3: Red and Blue are not numbers; the switch grows to the "
       "lines around it\n"
           "scenetween: a.pov:2-3: b.pov:2-3: these lines switch at clock 0.5 as one: no switch "
           "can stand inside them\n"},
      // brackets that close where a block parts: the switch, open at the
      // call, takes in the whole block
      {"#if (A)\n  Ball(1,\n    Red,\n    2) #else\n  x 1\n#end\n",
       "#if (A)\n  Ball(1,\n    Blue,\n    2) #else\n  x 2\n#end\n",
       "#if (clock < 0.5)\n#if (A)\n  Ball(1,\nRed,\n    2) #else\nx" + glide(1, 2) + "\n#end\n"
       "#else\n#if (A)\n  Ball(1,\nBlue,\n    2) #else\nx" + glide(1, 2) + "\n#end\n#end\n",
       "scenetween: a.pov:3: b.pov:3: Red and Blue are not numbers; the switch grows to the lines "
       "around it\nscenetween: a.pov:1-6: b.pov:1-6: these lines switch at clock 0.5 as one: no "
       "switch can stand inside them\n"},
      // a pair right where the scenes are free again glides as any: after
      // brackets, and where the line shows a declaration has ended
      {"f(1,\n  2)\nx 1\n", "f(1,\n  2)\nx 2\n", "f(1,\n  2)\nx" + glide(1, 2) + "\n", ""},
      {"#declare P = pigment { Red }\nx 1\n", "#declare P = pigment { Red }\nx 2\n",
       "#declare P = pigment { Red }\nx" + glide(1, 2) + "\n", ""},
      {"#declare P = pigment { Red }\n#declare Q = pigment { rgb 1 }\n",
       "#declare P = pigment { Red }\n#declare Q = pigment { rgb 2 }\n",
       "#declare P = pigment { Red }\n#declare Q=pigment{rgb" + glide(1, 2) + "}\n", ""},
      // a number in a string from an earlier line does not glide: the string's lines switch
      {"#declare S = \"ab\n" "    cd, 10\";\n" "x 1\n",
       "#declare S = \"ab\n" "    cd, 20\";\n" "x 2\n",
       "#if (clock < 0.5)\n" "#declare S = \"ab\n" "    cd, 10\";\n" "#else\n" "#declare S = \"ab\n"
           "    cd, 20\";\n" "#end\n" "x (1.000000+(2.000000-1.000000)*clock) \n",
       "scenetween: a.pov:2: b.pov:2: the lines stand in a string from an earlier line, where "
       "nothing glides; the switch grows to the lines around it\n"
           "scenetween: a.pov:1-2: b.pov:1-2: these lines switch at clock 0.5 as one: no switch "
           "can stand inside them\n",
       AlignBounds{}.hold_bytes, false},
      // a directive split over two lines, in the aligned rest: one switch
      {"#version 3.7;\n" "x 1\n",
       "#version\n" "  3.7;\n" "x 2\n",
       "#if (clock < 0.5)\n" "#version 3.7;\n" "#else\n" "#version\n" "  3.7;\n" "#end\n"
           "x (1.000000+(2.000000-1.000000)*clock) \n",
       "scenetween: a.pov:1: b.pov:1: 3 tokens against 1; from here the rest of both scenes is "
       "aligned line with line\n"
           "scenetween: a.pov:1: b.pov:1-2: 1 line added, 1 line switches at clock 0.5, as one "
           "switch\n"},
      // an #end joined with the next line, in the aligned rest: the rest begins before the block,
      // which switches whole
      {"union {\n" "  #while (I < 3)\n" "    sphere { I, 1 }\n" "  #end\n" "  pigment { Red }\n"
          "}\n",
       "union {\n" "  #while (I < 3)\n" "    sphere { I, 1 }\n" "  #end pigment { Blue }\n" "}\n",
       "union {\n" "#if (clock < 0.5)\n" "  #while (I < 3)\n" "    sphere { I, 1 }\n" "  #end\n"
           "  pigment { Red }\n" "#else\n" "  #while (I < 3)\n" "    sphere { I, 1 }\n"
           "  #end pigment { Blue }\n" "#end\n" "}\n",
       "scenetween: a.pov:4: b.pov:4: 1 token against 5; from here the rest of both scenes is "
       "aligned line with line\n"
           "scenetween: a.pov:2-5: b.pov:2-4: 1 line removed, 1 line replaced; no directive can "
           "stand there, so the stretch around it switches whole at clock 0.5\n"},
      // a line without tokens in a string, or in a comment that it closes, is text: passed
      // over as the console reads the lines, it stands in its scene's branch
      {"s \"a\n" "// b\"\n" "x 1\n",
       "s \"a\n" "// c\"\n" "x 2\n",
       "#if (clock < 0.5)\n" "s \"a\n" "// b\"\n" "#else\n" "s \"a\n" "// c\"\n" "#end\n"
           "x (1.000000+(2.000000-1.000000)*clock) \n",
       "scenetween: a.pov:1-2: b.pov:1-2: these lines switch at clock 0.5 as one: no switch "
           "can stand inside them\n"},
      {"a\n" "/*\n" "// */\n" "b 1\n",
       "a\n" "/*\n" "// */ \n" "b 2\n",
       "a\n" "#if (clock < 0.5)\n" "/*\n" "// */\n" "#else\n" "/*\n" "// */ \n" "#end\n"
           "b (1.000000+(2.000000-1.000000)*clock) \n",
       "scenetween: a.pov:2-3: b.pov:2-3: these lines switch at clock 0.5 as one: no switch "
           "can stand inside them\n"},
      // in one scene only, the line takes the switch to the string's end
      {"s \"a\n" "b\"\n" "x 1\n",
       "s \"a\n" "\n" "b\"\n" "x 2\n",
       "#if (clock < 0.5)\n" "s \"a\n" "b\"\n" "#else\n" "s \"a\n" "\n" "b\"\n" "#end\n"
           "x (1.000000+(2.000000-1.000000)*clock) \n",
       "scenetween: a.pov:2: b.pov:3: the lines stand in a string from an earlier line, where "
       "nothing glides; the switch grows to the lines around it\n"
           "scenetween: a.pov:1-2: b.pov:1-3: these lines switch at clock 0.5 as one: no switch "
           "can stand inside them\n",
       AlignBounds{}.hold_bytes, false},
      // counts that differ right after a declaration that ends in a brace:
      // the line shows the declaration has ended, and the pair switches
      {"#declare B = texture { pigment { rgb 1 } }\nsphere { 0, 1 texture { B } }\n",
       "#declare B = texture { pigment { rgb 1 } }\nsphere { 0, 1 texture { B } translate x }\n",
       "#declare B = texture { pigment { rgb 1 } }\n#if (clock < 0.5)\nsphere { 0, 1 texture { B } }\n"
       "#else\nsphere { 0, 1 texture { B } translate x }\n#end\n",
       "scenetween: a.pov:2: b.pov:2: 10 tokens against 12; from here the rest of both scenes is "
       "aligned line with line\nscenetween: a.pov:2: b.pov:2: 1 line switches at clock 0.5\n"},
      {"x 1\n#declare B = pigment { Red }\nsphere { 0, 1 }\ny 1\n",
       "x 1 2\n#declare B = pigment { Red }\nsphere { 0, 1 translate x }\ny 1\n",
       "#if (clock < 0.5)\nx 1\n#else\nx 1 2\n#end\n#declare B = pigment { Red }\n"
       "#if (clock < 0.5)\nsphere { 0, 1 }\n#else\nsphere { 0, 1 translate x }\n#end\ny 1\n",
       "scenetween: a.pov:1: b.pov:1: 2 tokens against 3; from here the rest of both scenes is "
       "aligned line with line\nscenetween: a.pov:1: b.pov:1: 1 line switches at clock 0.5\n"
       "scenetween: a.pov:3: b.pov:3: 1 line switches at clock 0.5\n"},
      // past the bound: the place before the initializer is given up, and
      // the start's line stands
      {"#declare C = array[4] {\n  Red,\n  Green,\n  Blue,\n  Red\n}\n",
       "#declare C = array[4] {\n  Red,\n  Green,\n  Blue,\n  Blue\n}\n",
       "#declare C = array[4] {\n  Red,\n  Green,\n  Blue,\nRed\n}\n",
       "scenetween: a.pov:5: b.pov:5: Red and Blue are not numbers; no switch can stand around it "
       "within the 40 bytes held, so the start scene's line is kept\n",
       40},
      // an open switch that outgrows the bound: the start's line stands
      {"#declare C = array[4] {\n  Red,\n  Green,\n  Blue,\n  Red\n}\n",
       "#declare C = array[4] {\n  Blue,\n  Green,\n  Blue,\n  Red\n}\n",
       "#declare C = array[4] {\nRed,\n  Green,\n  Blue,\n  Red\n}\n",
       "scenetween: a.pov:2: b.pov:2: Red and Blue are not numbers; no switch can stand around it "
       "within the 40 bytes held, so the start scene's line is kept\n",
       40},
      // the bound counts the end's versions too: 39 bytes of the start and
      // 34 of the end's line are held at 70 bytes, not at 60
      {"#declare C = array[2] {\n  Red,\n  Red\n}\nx 1\n",
       "#declare C = array[2] {\n  Red,\n  BlueBlueBlueBlueBlueBlueBlueBlue\n}\nx 2\n",
       "#declare C = array[2] {\n  Red,\nRed\n}\nx" + glide(1, 2) + "\n",
       "scenetween: a.pov:3: b.pov:3: Red and BlueBlueBlueBlueBlueBlueBlueBlue are not numbers; no "
       "switch can stand around it within the 60 bytes held, so the start scene's line is kept\n",
       60},
      {"#declare C = array[2] {\n  Red,\n  Red\n}\nx 1\n",
       "#declare C = array[2] {\n  Red,\n  BlueBlueBlueBlueBlueBlueBlueBlue\n}\nx 2\n",
       "#if (clock < 0.5)\n#declare C = array[2] {\n  Red,\nRed\n}\n#else\n"
       "#declare C = array[2] {\n  Red,\nBlueBlueBlueBlueBlueBlueBlueBlue\n}\n#end\nx" +
           glide(1, 2) + "\n",
       "scenetween: a.pov:3: b.pov:3: Red and BlueBlueBlueBlueBlueBlueBlueBlue are not numbers; the "
       "switch grows to the lines around it\nscenetween: a.pov:1-4: b.pov:1-4: these lines switch "
       "at clock 0.5 as one: no switch can stand inside them\n",
       70},
      // counts that differ past the bound: the rest begins at the pair
      {"Ball(\n  <0, 0, 0>,\n  <1, 1, 1>,\n  Red\n)\nx 1\n",
       "Ball(\n  <0, 0, 0>,\n  <1, 1, 1>,\n  Red, 2\n)\nx 2\n",
       "Ball(\n  <0, 0, 0>,\n  <1, 1, 1>,\n  Red\n)\nx (1.000000+(2.000000-1.000000)*clock) \n",
       "scenetween: a.pov:4: b.pov:4: 1 token against 3; from here the rest of both scenes is "
       "aligned line with line\nscenetween: a.pov:4: b.pov:4: 1 line replaced; no directive can "
       "stand there, and no stretch around it within the window: the start scene's lines "
       "stand\n",
       40},
      // a declared texture's next layer belongs to it: the switch takes the layer in
      {"#declare T_2 = texture { pigment { Cyan } }\n"
       "#declare T_3 = texture { pigment { Green } }\n"
       "texture { pigment { rgbt <1,0.6,0.3,0.5> } }\n"
       "sphere { 0, 1 texture { T_3 } }\n",
       "#declare T_2 = texture { pigment { Cyan } }\n"
       "#declare T_3 = texture { pigment { White } }\n"
       "texture { pigment { rgbt <1,0.6,0.3,0.5> } }\n"
       "sphere { 0, 1 texture { T_3 } }\n",
       "#declare T_2 = texture { pigment { Cyan } }\n"
       "#if (clock < 0.5)\n"
       "#declare T_3=texture{pigment{Green}}\n"
       "texture { pigment { rgbt <1,0.6,0.3,0.5> } }\n"
       "#else\n"
       "#declare T_3=texture{pigment{White}}\n"
       "texture { pigment { rgbt <1,0.6,0.3,0.5> } }\n"
       "#end\n"
       "sphere { 0, 1 texture { T_3 } }\n",
       "scenetween: a.pov:2: b.pov:2: Green and White are not numbers; the switch grows to the "
       "lines around it\n"
       "scenetween: a.pov:2-3: b.pov:2-3: these lines switch at clock 0.5 as one: no switch can "
       "stand inside them\n",
       AlignBounds{}.hold_bytes, true,
       "CANT INTERPOLATE NON NUMERICS..\n"},
      // and a layer after it that switches takes in the declaration
      {"#declare T_2 = texture { pigment { Cyan } }\n"
       "#declare T_3 = texture { pigment { Green } }\n"
       "texture { pigment { Red } }\n"
       "sphere { 0, 1 texture { T_3 } }\n",
       "#declare T_2 = texture { pigment { Cyan } }\n"
       "#declare T_3 = texture { pigment { Green } }\n"
       "texture { pigment { Blue } }\n"
       "sphere { 0, 1 texture { T_3 } }\n",
       "#declare T_2 = texture { pigment { Cyan } }\n"
       "#if (clock < 0.5)\n"
       "#declare T_3 = texture { pigment { Green } }\n"
       "texture{pigment{Red}}\n"
       "#else\n"
       "#declare T_3 = texture { pigment { Green } }\n"
       "texture{pigment{Blue}}\n"
       "#end\n"
       "sphere { 0, 1 texture { T_3 } }\n",
       "scenetween: a.pov:3: b.pov:3: Red and Blue are not numbers; the switch grows to the lines "
       "around it\n"
       "scenetween: a.pov:2-3: b.pov:2-3: these lines switch at clock 0.5 as one: no switch can "
       "stand inside them\n",
       AlignBounds{}.hold_bytes, true,
       "CANT INTERPOLATE NON NUMERICS..\n"},
      // after a count mismatch, a declaration whose braced value closes on its line, and a block
      // directive, switch as a stretch
      {"#declare A = 1;\n"
       "#declare T2 = texture { pigment { rgb 0.5 } }\n"
       "sphere { 0, 1 texture { T2 } }\n",
       "#declare A = 1; #declare B = 2;\n"
       "#declare T3 = texture { pigment { rgb 0.5 } }\n"
       "sphere { 0, 1 texture { T3 } }\n",
       "#if (clock < 0.5)\n"
       "#declare A = 1;\n"
       "#else\n"
       "#declare A = 1; #declare B = 2;\n"
       "#end\n"
       "#if (clock < 0.5)\n"
       "#declare T2 = texture { pigment { rgb 0.5 } }\n"
       "#else\n"
       "#declare T3 = texture { pigment { rgb 0.5 } }\n"
       "#end\n"
       "#if (clock < 0.5)\n"
       "sphere{0,1 texture{T2}}\n"
       "#else\n"
       "sphere{0,1 texture{T3}}\n"
       "#end\n",
       "scenetween: a.pov:1: b.pov:1: 5 tokens against 10; from here the rest of both scenes is "
       "aligned line with line\n"
       "scenetween: a.pov:1: b.pov:1: 1 line switches at clock 0.5\n"
       "scenetween: a.pov:2: b.pov:2: 1 line switches at clock 0.5, as one switch\n"
       "scenetween: a.pov:3: b.pov:3: T2 and T3 are not numbers; the line switches at clock 0.5\n",
       AlignBounds{}.hold_bytes, true,
       "Parse Warning: NULL found @ 14=59\n"
       "Parse Warning: NULL found @ 14=59\n"
       "Parse Warning: NULL found @ 30=59\n"
       "Different number of tokens in (next significant) line...\n"
       " #declare A = 1;\n"
       " has 5 tokens..\n"
       " #declare A = 1; #declare B = 2;\n"
       " has 10 tokens..\n"},
      {"#declare A = 1;\n"
       "#for (I, 1, N1)\n"
       "  sphere { I, 0.3 }\n"
       "#end\n",
       "#declare A = 1; #declare B = 2;\n"
       "#for (I, 1, N2)\n"
       "  sphere { I, 0.3 }\n"
       "#end\n",
       "#if (clock < 0.5)\n"
       "#declare A = 1;\n"
       "#else\n"
       "#declare A = 1; #declare B = 2;\n"
       "#end\n"
       "#if (clock < 0.5)\n"
       "#for (I, 1, N1)\n"
       "  sphere { I, 0.3 }\n"
       "#end\n"
       "#else\n"
       "#for (I, 1, N2)\n"
       "  sphere { I, 0.3 }\n"
       "#end\n"
       "#end\n",
       "scenetween: a.pov:1: b.pov:1: 5 tokens against 10; from here the rest of both scenes is "
       "aligned line with line\n"
       "scenetween: a.pov:1: b.pov:1: 1 line switches at clock 0.5\n"
       "scenetween: a.pov:2-4: b.pov:2-4: 1 line replaced; no directive can stand there, so the "
       "stretch around it switches whole at clock 0.5\n",
       AlignBounds{}.hold_bytes, true,
       "Parse Warning: NULL found @ 14=59\n"
       "Parse Warning: NULL found @ 14=59\n"
       "Parse Warning: NULL found @ 30=59\n"
       "Different number of tokens in (next significant) line...\n"
       " #declare A = 1;\n"
       " has 5 tokens..\n"
       " #declare A = 1; #declare B = 2;\n"
       " has 10 tokens..\n"},
      // a box that becomes a layer of the texture declared before it, in the aligned rest
      {"#declare T_7 = texture { pigment { Red } }\n"
       "texture { finish { phong 1 } }\n"
       "#declare T_8 = texture { pigment { Green } }\n"
       "box { -1, 1\n"
       "  translate x }\n"
       "#macro M (P)\n"
       "#end\n"
       "sphere { 0, 1 texture { T_8 } }\n",
       "#declare T_7 = texture { pigment { Red } }\n"
       "texture { finish { phong 1 } }\n"
       "#declare T_8 = texture { pigment { Green } }\n"
       "texture { pigment { Blue } }\n"
       "#macro M (P)\n"
       "#end\n"
       "sphere { 0, 1 texture { T_8 } }\n",
       "#declare T_7 = texture { pigment { Red } }\n"
       "texture { finish { phong 1 } }\n"
       "#if (clock < 0.5)\n"
       "#declare T_8 = texture { pigment { Green } }\n"
       "box { -1, 1\n"
       "  translate x }\n"
       "#else\n"
       "#declare T_8 = texture { pigment { Green } }\n"
       "texture { pigment { Blue } }\n"
       "#end\n"
       "#macro M (P)\n"
       "#end\n"
       "sphere { 0, 1 texture { T_8 } }\n",
       "scenetween: a.pov:4: b.pov:4: 5 tokens against 7; from here the rest of both scenes is "
       "aligned line with line\n"
       "scenetween: a.pov:3-5: b.pov:3-4: 1 line removed, 1 line replaced; no directive can stand "
       "there, so the stretch around it switches whole at clock 0.5\n",
       AlignBounds{}.hold_bytes, true,
       "Different number of tokens in (next significant) line...\n"
       " box { -1, 1\n"
       " has 5 tokens..\n"
       " texture { pigment { Blue } }\n"
       " has 7 tokens..\n"},
      // a name at a line's end and the '[' of its subscript on the next: no switch parts them
      {"sphere { A Red\n"
       "  [1] }\n"
       "x 1\n",
       "sphere { A Blue\n"
       "  [1] }\n"
       "x 2\n",
       "#if (clock < 0.5)\n"
       "sphere{A Red\n"
       "  [1] }\n"
       "#else\n"
       "sphere{A Blue\n"
       "  [1] }\n"
       "#end\n"
       "x (1.000000+(2.000000-1.000000)*clock) \n",
       "scenetween: a.pov:1: b.pov:1: Red and Blue are not numbers; the switch grows to the lines "
       "around it\n"
       "scenetween: a.pov:1-2: b.pov:1-2: these lines switch at clock 0.5 as one: no switch can "
       "stand inside them\n",
       AlignBounds{}.hold_bytes, true,
       "CANT INTERPOLATE NON NUMERICS..\n"
       "1.000000 -> 2.000000 ..\n"},
      // and where one scene joins them, in the aligned rest
      {"sphere { A\n"
       "[1], 0.3 pigment { Red } }\n",
       "sphere { A[1], 0.3 pigment { Blue } }\n",
       "#if (clock < 0.5)\n"
       "sphere { A\n"
       "[1], 0.3 pigment { Red } }\n"
       "#else\n"
       "sphere { A[1], 0.3 pigment { Blue } }\n"
       "#end\n",
       "scenetween: a.pov:1: b.pov:1: 3 tokens against 13; from here the rest of both scenes is "
       "aligned line with line\n"
       "scenetween: a.pov:1-2: b.pov:1: 1 line removed, 1 line switches at clock 0.5, as one "
       "switch\n",
       AlignBounds{}.hold_bytes, true,
       "Different number of tokens in (next significant) line...\n"
       " sphere { A\n"
       " has 3 tokens..\n"
       " sphere { A[1], 0.3 pigment { Blue } }\n"
       " has 13 tokens..\n"},
      // a sor whose count differs: the whole object switches, both scenes'
      // own lines, from the count's line to its closing brace
      {sor2 + "x 1\n", sor3 + "x 2\n",
       "#if (clock < 0.5)\n" + sor2 + "#else\n" + sor3 + "#end\n" +
           "x (1.000000+(2.000000-1.000000)*clock) \n",
       "scenetween: a.pov:1: b.pov:1: 2 and 3 count the items of a list, which cannot glide; "
       "the switch grows to the lines around it\n"
       "scenetween: a.pov:1-4: b.pov:1-4: these lines switch at clock 0.5 as one: no switch "
       "can stand inside them\n",
       AlignBounds{}.hold_bytes, false,
       "2.000000 -> 3.000000 ..\n"
       "Tokens differnt type..\n"
       "tok[0]=[1]to[9]= scale to ,\n"
       "1.000000 -> 2.000000 ..\n"},
      // past the hold's bound: the start scene's count and list stand
      {sor2 + "x 1\n", sor3 + "x 2\n",
       sor2 + "x (1.000000+(2.000000-1.000000)*clock) \n",
       "scenetween: a.pov:1: b.pov:1: 2 and 3 count the items of a list, which cannot glide; "
       "no switch can stand around it within the 20 bytes held, so the start scene's line is "
       "kept whole\n",
       20, false,
       "2.000000 -> 3.000000 ..\n"
       "Tokens differnt type..\n"
       "tok[0]=[1]to[9]= scale to ,\n"
       "1.000000 -> 2.000000 ..\n"},
      // and where a point is added inside it, which ends the walk: the
      // rest begins at the count's line, and switches the object whole
      {"sor { 6,\n"
       "  <0.0, 0.0>\n"
       "  <0.5, 0.2>\n"
       "  <0.4, 0.4>\n"
       "  <0.3, 0.6>\n"
       "  <0.4, 0.8>\n"
       "  <0.0, 1.0>\n"
       "  pigment { color rgb <0.9, 0.6, 0.3> }\n"
       "}\n"
       "x 1\n",
       "sor { 7,\n"
       "  <0.0, 2.0>\n"
       "  <0.5, 2.2>\n"
       "  <0.4, 2.4>\n"
       "  <0.45, 2.5+0>\n"
       "  <0.3, 2.6>\n"
       "  <0.4, 2.8>\n"
       "  <0.0, 3.0>\n"
       "  pigment { color rgb <0.9, 0.6, 0.3> }\n"
       "}\n"
       "x 2\n",
       "#if (clock < 0.5)\n"
       "sor { 6,\n"
       "  <0.0, 0.0>\n"
       "  <0.5, 0.2>\n"
       "  <0.4, 0.4>\n"
       "  <0.3, 0.6>\n"
       "  <0.4, 0.8>\n"
       "  <0.0, 1.0>\n"
       "  pigment { color rgb <0.9, 0.6, 0.3> }\n"
       "}\n"
       "#else\n"
       "sor { 7,\n"
       "  <0.0, 2.0>\n"
       "  <0.5, 2.2>\n"
       "  <0.4, 2.4>\n"
       "  <0.45, 2.5+0>\n"
       "  <0.3, 2.6>\n"
       "  <0.4, 2.8>\n"
       "  <0.0, 3.0>\n"
       "  pigment { color rgb <0.9, 0.6, 0.3> }\n"
       "}\n"
       "#end\n"
       "x (1.000000+(2.000000-1.000000)*clock) \n",
       "scenetween: a.pov:5: b.pov:5: 5 tokens against 7; from here the rest of both scenes is "
       "aligned line with line\n"
       "scenetween: a.pov:1-9: b.pov:1-10: a list's count differs, so the lines from it to its "
       "object's end switch whole at clock 0.5 (1 line added)\n",
       AlignBounds{}.hold_bytes, true,
       "6.000000 -> 7.000000 ..\n"
       "0.000000 -> 2.000000 ..\n"
       "0.200000 -> 2.200000 ..\n"
       "0.400000 -> 2.400000 ..\n"
       "Parse Warning: NULL found @ 12=43\n"
       "Different number of tokens in (next significant) line...\n"
       "   <0.3, 0.6>\n"
       " has 5 tokens..\n"
       "   <0.45, 2.5+0>\n"
       " has 7 tokens..\n"},
      // a lathe in the aligned rest, its count on a line of its own
      {"x 1\n"
       "lathe {\n"
       "  linear_spline 3,\n"
       "  <0.0, 0.0>\n"
       "  <0.0, 1.0>\n"
       "}\n"
       "y 1\n",
       "x 1 2\n"
       "lathe {\n"
       "  linear_spline 4,\n"
       "  <0.0, 2.0>\n"
       "  <0.45, 2.5+0>\n"
       "  <0.0, 3.0>\n"
       "}\n"
       "y 2\n",
       "#if (clock < 0.5)\n"
       "x 1\n"
       "#else\n"
       "x 1 2\n"
       "#end\n"
       "lathe {\n"
       "#if (clock < 0.5)\n"
       "  linear_spline 3,\n"
       "  <0.0, 0.0>\n"
       "  <0.0, 1.0>\n"
       "}\n"
       "#else\n"
       "  linear_spline 4,\n"
       "  <0.0, 2.0>\n"
       "  <0.45, 2.5+0>\n"
       "  <0.0, 3.0>\n"
       "}\n"
       "#end\n"
       "y (1.000000+(2.000000-1.000000)*clock) \n",
       "scenetween: a.pov:1: b.pov:1: 2 tokens against 3; from here the rest of both scenes is "
       "aligned line with line\n"
       "scenetween: a.pov:1: b.pov:1: 1 line switches at clock 0.5\n"
       "scenetween: a.pov:3-6: b.pov:3-7: a list's count differs, so the lines from it to its "
       "object's end switch whole at clock 0.5 (1 line added)\n",
       AlignBounds{}.hold_bytes, true,
       "Different number of tokens in (next significant) line...\n"
       " x 1\n"
       " has 2 tokens..\n"
       " x 1 2\n"
       " has 3 tokens..\n"},
  };
  for (const auto& c : cases) {
    std::string console;
    for (unsigned workers : {0u, 3u}) {
      for (std::size_t stored : {default_stored_line_max, std::size_t{0}}) {
        for (std::size_t buffer : {std::size_t{1} << 18, std::size_t{5}}) {
          RunSetup s;
          s.notes = true;
          s.stored_line_max = stored;
          s.buffer = buffer;
          s.chunk = buffer == 5 ? 3 : s.chunk;
          s.bounds.hold_bytes = c.hold;
          MorphRun r = run_texts(workers, c.a, c.b, s);
          EXPECT_EQ(r.output, c.output) << c.a << "---\n" << c.b << workers << " workers";
          EXPECT_EQ(r.notes, c.notes) << c.a << "---\n" << c.b << workers << " workers";
          // Each number that glides has its console line.
          std::size_t lines = 0;
          for (std::size_t at = r.console.find(" -> "); at != std::string::npos;
               at = r.console.find(" -> ", at + 1))
            ++lines;
          if (c.counted && !r.tally.counts_differed) {
            EXPECT_EQ(r.tally.interpolated, lines) << c.a;
          }
          if (console.empty()) console = r.console;
          EXPECT_EQ(r.console, console) << c.a;
          if (!c.console.empty()) {
            EXPECT_EQ(r.console, c.console) << c.a;
          }
          s.clock = ClockText("T", "");
          EXPECT_EQ(run_texts(workers, c.a, c.b, s).output, with_clock(c.output, "T"))
              << c.a << "---\n" << c.b << workers << " workers, clock T";
          s.clock = {};
          s.output_on = false;
          EXPECT_EQ(run_texts(workers, c.a, c.b, s).console, console) << c.a << " output off";
        }
      }
    }
  }
}

// With notes on the pairs that glide (-v), one for each line that glides,
// in the order of the lines among the other notes: also inside a switch
// that grows, whose notes are written when it closes, and where workers
// merge the pairs in batches.
TEST(Morph, GlideNotes) {
  static const struct {
    std::string a, b, notes;
  } cases[] = {
      {"x 1 2 3\nc Red\ny 1\nz 1\n", "x 2 3 4\nc Blue\ny 2\nz 1\n",
       "scenetween: a.pov:1: b.pov:1: 3 numbers glide\n"
       "scenetween: a.pov:2: b.pov:2: Red and Blue are not numbers; the line switches at clock "
       "0.5\n"
       "scenetween: a.pov:3: b.pov:3: 1 number glides\n"},
      // a switch's notes wait for its end, and the glides in it with them
      {"Ball(\n  Red,\n  <0, 0, 0>\n)\nx 1\n", "Ball(\n  Blue,\n  <1, 0, 0>\n)\nx 2\n",
       "scenetween: a.pov:2: b.pov:2: Red and Blue are not numbers; the switch grows to the "
       "lines around it\n"
       "scenetween: a.pov:3: b.pov:3: 1 number glides\n"
       "scenetween: a.pov:1-4: b.pov:1-4: these lines switch at clock 0.5 as one: no switch "
       "can stand inside them\n"
       "scenetween: a.pov:5: b.pov:5: 1 number glides\n"},
      // a line that glides only in a comment has none
      {"x 1 /* 2\n*/\ny 1 /* 2\n*/\n", "x 1 /* 3\n*/\ny 2 /* 3\n*/\n",
       "scenetween: a.pov:3: b.pov:3: 1 number glides\n"},
  };
  // Many pairs, for the batches.
  std::string a, b, notes;
  for (int i = 1; i <= 3000; ++i) {
    a += i % 7 ? "v <" + std::to_string(i) + ", 1>\n" : "c Red\n";
    b += i % 7 ? "v <" + std::to_string(i) + ", 2>\n" : "c Blue\n";
    notes += "scenetween: a.pov:" + std::to_string(i) + ": b.pov:" + std::to_string(i) +
             (i % 7 ? ": 1 number glides\n"
                    : ": Red and Blue are not numbers; the line switches at clock 0.5\n");
  }
  std::vector<std::pair<std::string, std::string>> scenes;
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    scenes.push_back({c.a, c.b});
    expected.push_back(c.notes);
  }
  scenes.push_back({a, b});
  expected.push_back(notes);
  for (std::size_t k = 0; k < scenes.size(); ++k)
    for (unsigned workers : {0u, 3u})
      for (std::size_t stored : {default_stored_line_max, std::size_t{0}}) {
        RunSetup s;
        s.notes = true;
        s.glides = true;
        s.stored_line_max = stored;
        MorphRun r = run_texts(workers, scenes[k].first, scenes[k].second, s);
        EXPECT_EQ(r.notes, expected[k]) << scenes[k].first.substr(0, 40) << workers << " workers";
        // Without -v, the notes of the lines that glide are not there.
        s.glides = false;
        std::string without;
        for (std::size_t at = 0; at < expected[k].size();) {
          std::size_t end = expected[k].find('\n', at) + 1;
          std::string_view line = std::string_view(expected[k]).substr(at, end - at);
          if (line.find(" glide") == line.npos) without += line;
          at = end;
        }
        EXPECT_EQ(run_texts(workers, scenes[k].first, scenes[k].second, s).notes, without)
            << scenes[k].first.substr(0, 40) << workers << " workers";
      }
}

// The tally counts the numbers that glide in the output's code: not those
// in a /* */ comment, though the console shows their lines, as it reads
// each line on its own.
TEST(Morph, TallyCountsNumbersInCode) {
  static const struct {
    std::string a, b;
    std::size_t interpolated;
    std::string console;
  } cases[] = {
      // a comment that a line opens, and the lines inside it
      {"x 1 /* y 2\n z 3\n*/ w 4\n", "x 2 /* y 3\n z 4\n*/ w 5\n", 1,
       "Parse Warning: NULL found @ 5=42\nParse Warning: NULL found @ 5=42\n" + numbers(1, 2) +
           numbers(2, 3) + numbers(3, 4) +
           "Parse Warning: NULL found @ 0=42\nParse Warning: NULL found @ 0=42\n" +
           numbers(4, 5)},
      // a comment that a line opens and closes, nested
      {"x /* 1 /* 2 */ 3 */ 4\n", "x /* 5 /* 6 */ 7 */ 8\n", 1,
       "Parse Warning: NULL found @ 3=42\nParse Warning: NULL found @ 8=42\n"
       "Parse Warning: NULL found @ 12=42\nParse Warning: NULL found @ 17=42\n"
       "Parse Warning: NULL found @ 3=42\nParse Warning: NULL found @ 8=42\n"
       "Parse Warning: NULL found @ 12=42\nParse Warning: NULL found @ 17=42\n" +
           numbers(1, 5) + numbers(2, 6) + numbers(3, 7) + numbers(4, 8)},
      // a '/*' in a string opens no comment
      {"s \"/*\" 1 2\n", "s \"/*\" 2 3\n", 2,
       "Parse Warning: NULL found @ 4=42\nParse Warning: NULL found @ 4=42\n" + numbers(1, 2) +
           numbers(2, 3)},
  };
  for (const auto& c : cases)
    for (unsigned workers : {0u, 3u})
      for (std::size_t stored : {default_stored_line_max, std::size_t{0}})
        for (bool output_on : {true, false}) {
          RunSetup s;
          s.output_on = output_on;
          s.stored_line_max = stored;
          MorphRun r = run_texts(workers, c.a, c.b, s);
          EXPECT_EQ(r.tally.interpolated, c.interpolated)
              << c.a << workers << " workers, stored up to " << stored;
          EXPECT_EQ(r.console, c.console) << c.a;
        }
}

// The number that says how many items of a list follow switches with its
// line, wherever its keyword stands; the console says what it says where
// the count glided, and numbers like it elsewhere glide.
TEST(Morph, ListCounts) {
  const std::string comment(1100, 'c');
  std::string words;
  for (int i = 0; i < 40; ++i) words += " w" + std::to_string(i);
  words += ' ';
  // The tokenizer's warnings of a line's '*'s (or ';'s, 59), at these bytes.
  auto warnings = [](std::initializer_list<std::size_t> at, int code = 42) {
    std::string s;
    for (std::size_t i : at)
      s += "Parse Warning: NULL found @ " + std::to_string(i) + "=" + std::to_string(code) + "\n";
    return s;
  };
  static const struct {
    std::string a, b, output, console;
  } cases[] = {
      // on the keyword's line, after a spline type; a lathe's (or a sor's)
      // list switches whole with it, so that its points stay in order
      {"lathe { linear_spline 4,\n<0,0>,<1,1>\n}\n", "lathe { linear_spline 5,\n<0,0>,<1,2>\n}\n",
       switched("lathe { linear_spline 4,\n<0,0>,<1,1>\n}\n",
                "lathe { linear_spline 5,\n<0,0>,<1,2>\n}\n"),
       numbers(4, 5) + numbers(1, 2)},
      // on a later line, with the type, '{' or comments between
      {"lathe {\n  4, <0,0>\n", "lathe {\n  5, <0,0>\n", "lathe {\n" + switched("4,<0,0>\n", "5,<0,0>\n"),
       numbers(4, 5)},
      {"sphere_sweep { b_spline\n  4,\n", "sphere_sweep { b_spline\n  6,\n",
       "sphere_sweep { b_spline\n" + switched("4,\n", "6,\n"), numbers(4, 6)},
      {"sphere_sweep\n{\n  cubic_spline\n// n\n\n  4,\n", "sphere_sweep\n{\n  cubic_spline\n// n\n\n  6,\n",
       "sphere_sweep\n{\n  cubic_spline\n// n\n\n" + switched("4,\n", "6,\n"), numbers(4, 6)},
      {"sor { 4, <0,1>\n", "sor { 7, <0,2>\n", switched("sor{4,<0,1>\n", "sor{7,<0,2>\n"),
       numbers(4, 7) + numbers(1, 2)},
      {"polygon {\n  4,\n", "polygon {\n  5,\n", "polygon {\n" + switched("4,\n", "5,\n"),
       numbers(4, 5)},
      // prism: the heights glide, the count after them switches
      {"prism { linear_sweep linear_spline 0, 1, 4,\n", "prism { linear_sweep linear_spline 0, 2, 5,\n",
       switched("prism{linear_sweep linear_spline 0," + glide(1, 2) + ",4,\n",
                "prism{linear_sweep linear_spline 0," + glide(1, 2) + ",5,\n"),
       numbers(1, 2) + numbers(4, 5)},
      {"prism {\n  conic_sweep\n  cubic_spline\n  -0.5,\n  1,\n  4,\n",
       "prism {\n  conic_sweep\n  cubic_spline\n  -0.5,\n  2,\n  5,\n",
       "prism {\n  conic_sweep\n  cubic_spline\n  -0.5,\n" + glide(1, 2) + ",\n" +
           switched("4,\n", "5,\n"),
       numbers(1, 2) + numbers(4, 5)},
      {"prism { 0, H+1,\n  3, <0,0>\n", "prism { 0, H+1,\n  4, <0,0>\n",
       "prism { 0, H+1,\n" + switched("3,<0,0>\n", "4,<0,0>\n"),
       numbers(3, 4)},
      // a height of any expression, commas within its brackets
      {"prism { linear_sweep linear_spline 0, max(A,B), 4,\n",
       "prism { linear_sweep linear_spline 0, max(A,B), 5,\n",
       switched("prism{linear_sweep linear_spline 0,max(A,B),4,\n",
                "prism{linear_sweep linear_spline 0,max(A,B),5,\n"),
       numbers(4, 5)},
      // /* */ comments before the count, on its line, before it, and longer
      // than a long line keeps of its tokens
      {"polygon { /* n */ 4,\n", "polygon { /* n */ 5,\n",
       switched("polygon{/* n */ 4,\n", "polygon{/* n */ 5,\n"),
       warnings({11, 15}) + warnings({11, 15}) + numbers(4, 5)},
      {"polygon { /* the\ncount */ 4,\n", "polygon { /* the\ncount */ 5,\n",
       switched("polygon { /* the\ncount */ 4,\n", "polygon { /* the\ncount */ 5,\n"),
       warnings({6}) + warnings({6}) + numbers(4, 5)},
      {"polygon {\n/* n\n */ 4,\n", "polygon {\n/* n\n */ 5,\n",
       "polygon {\n" + switched("/* n\n */ 4,\n", "/* n\n */ 5,\n"),
       warnings({1}) + warnings({1}) + numbers(4, 5)},
      {"polygon { /*" + words + "*/ 4,\n", "polygon { /*" + words + "*/ 5,\n",
       switched("polygon{/*" + words + "*/ 4,\n", "polygon{/*" + words + "*/ 5,\n"),
       warnings({11, 12 + words.size()}) + warnings({11, 12 + words.size()}) + numbers(4, 5)},
      // an array's size, and of more than one dimension; an index glides
      {"#declare A = array[10];\nsphere { A[1], 1 }\n", "#declare A = array[20];\nsphere { A[2], 1 }\n",
       switched("#declare A=array[10];\n", "#declare A=array[20];\n") + "sphere{A[" + glide(1, 2) +
           "],1}\n",
       warnings({22}, 59) + warnings({22}, 59) + numbers(10, 20) + numbers(1, 2)},
      {"#declare A = array mixed[2][3];\n", "#declare A = array mixed[2][4];\n",
       switched("#declare A=array mixed[2][3];\n", "#declare A=array mixed[2][4];\n"),
       warnings({30}, 59) + warnings({30}, 59) + numbers(3, 4)},
      // an array's size on a line of its own
      {"#declare A = array[\n2] {\n <0,0,0>,\n <1,0,0>\n}\n",
       "#declare A = array[\n3] {\n <0,0,0>,\n <1,0,0>,\n <0,1,0>\n}\n",
       switched("#declare A = array[\n2] {\n <0,0,0>,\n<" + glide(1, 0) + "," + glide(0, 1) +
                    ",0>\n}\n",
                "#declare A = array[\n3] {\n <0,0,0>,\n <1,0,0>,\n<" + glide(1, 0) + "," +
                    glide(0, 1) + ",0>\n}\n"),
       numbers(2, 3) +
           "Different number of tokens in (next significant) line...\n  <1,0,0>\n has 7 "
           "tokens..\n  <1,0,0>,\n has 8 tokens..\n"},
      // mesh2's lists
      {"mesh2 {\n  vertex_vectors {\n    3,\n    <0,0,0>, <1,0,0>, <0,1,0>\n  }\n",
       "mesh2 {\n  vertex_vectors {\n    4,\n    <0,0,0>, <2,0,0>, <0,1,0>\n  }\n",
       "mesh2 {\n  vertex_vectors {\n" + switched("3,\n", "4,\n") + "<0,0,0>,<" + glide(1, 2) +
           ",0,0>,<0,1,0>\n  }\n",
       numbers(3, 4) + numbers(1, 2)},
      {"normal_vectors { 1, <0,1,0> }\n", "normal_vectors { 2, <0,1,0> }\n",
       switched("normal_vectors{1,<0,1,0>}\n", "normal_vectors{2,<0,1,0>}\n"), numbers(1, 2)},
      {"uv_vectors {\n 2 <0,0>\n", "uv_vectors {\n 3 <0,0>\n", "uv_vectors {\n" + switched("2<0,0>\n", "3<0,0>\n"),
       numbers(2, 3)},
      {"texture_list { 2, texture { T1 }\n", "texture_list { 3, texture { T1 }\n",
       switched("texture_list{2,texture{T1}\n", "texture_list{3,texture{T1}\n"), numbers(2, 3)},
      {"face_indices {\n  1,\n  <0,1,2>\n", "face_indices {\n  2,\n  <0,1,3>\n",
       "face_indices {\n" + switched("1,\n", "2,\n") + "<0,1," + glide(2, 3) + ">\n",
       numbers(1, 2) + numbers(2, 3)},
      {"normal_indices { 1, <0,1,2> }\n", "normal_indices { 2, <0,1,2> }\n",
       switched("normal_indices{1,<0,1,2>}\n", "normal_indices{2,<0,1,2>}\n"), numbers(1, 2)},
      {"uv_indices\n{ 1,\n", "uv_indices\n{ 2,\n", "uv_indices\n" + switched("{1,\n", "{2,\n"), numbers(1, 2)},
      // the end scene's keyword tells as well as the start's
      {"blob {\n  4,\n", "sor {\n  5,\n", switched("blob{\n", "sor{\n") + switched("4,\n", "5,\n"),
       "CANT INTERPOLATE NON NUMERICS..\n" + numbers(4, 5)},
      // numbers in the places of a count elsewhere glide
      {"box { 0, 1 }\ncylinder { 0, y, 1 }\nblob {\n  4,\n", "box { 0, 2 }\ncylinder { 0, y, 2 }\nblob {\n  5,\n",
       "box{0," + glide(1, 2) + "}\ncylinder{0,y," + glide(1, 2) + "}\nblob {\n" + glide(4, 5) + ",\n",
       numbers(1, 2) + numbers(1, 2) + numbers(4, 5)},
      {"sor { 4, <0,1>\n", "sor { 4, <0,2>\n", "sor{4,<0," + glide(1, 2) + ">\n", numbers(1, 2)},
      {"prism { linear_sweep 0, 1, 2, 4,\n", "prism { linear_sweep 0, 1, 2, 5,\n",
       "prism{linear_sweep 0,1,2," + glide(4, 5) + ",\n", numbers(4, 5)},
      // a keyword further back than the look back goes glides
      {"sor {\n//" + comment + "\n  4,\n", "sor {\n//" + comment + "\n  5,\n",
       "sor {\n//" + comment + "\n" + glide(4, 5) + ",\n", numbers(4, 5)},
      // where no switch may stand, the start's line stays
      {"#declare A = array[1] { sor { 4,\n", "#declare A = array[1] { sor { 5,\n",
       "#declare A=array[1]{sor{4,\n", numbers(4, 5)},
      // the console goes on after the count as where it glided
      {"sor { 4, <0,1>, <1,x>\n", "sor { 5, <0,2>, <1,y>\n",
       switched("sor{4,<0,1>,<1,x>\n", "sor{5,<0,2>,<1,y>\n"),
       numbers(4, 5) + numbers(1, 2) + "CANT INTERPOLATE NON NUMERICS..\n"},
  };
  for (const auto& c : cases) {
    expect_both_ways(c.a, c.b, c.output, c.console);
    // The text before a line is the same whatever the buffers.
    for (std::size_t buffer : {2, 5, 64, 700})
      for (std::size_t chunk : {1, 7}) {
        Result small = morph(c.a, c.b, true, buffer, chunk);
        EXPECT_EQ(small.output, c.output) << c.a << " buffer " << buffer << " chunk " << chunk;
      }
  }
}

// A sor in the aligned rest whose object passes the aligner's window: the
// stretch switches whole all the same, both scenes' lines read again.
// Where the end scene cannot be read twice (a pipe), the start scene's
// count and list stand, as kept lines with a note, and nothing of the end
// scene's list comes in while the object lasts.
TEST(Morph, WholeListPastTheWindow) {
  const std::string a = "x 1\nsor { 3,\n  <0.0, 0.0>\n  <0.5, 0.5>\n  <0.0, 1.0>\n}\ny 1\n";
  const std::string b =
      "x 1 2\nsor { 4,\n  <0.0, 2.0>\n  <0.5, 2.5>\n  <0.45, 2.5+0>\n  <0.0, 3.0>\n}\ny 2\n";
  const std::string added = "#if (clock >= 0.5)\ny 2\n#end\n";
  for (unsigned workers : {0u, 3u}) {
    RunSetup s;
    s.notes = true;
    s.bounds.window_lines = 3;
    MorphRun r = run_texts(workers, a, b, s);
    EXPECT_EQ(r.output, switched("x 1\n", "x 1 2\n") +
                            switched("sor { 3,\n  <0.0, 0.0>\n  <0.5, 0.5>\n  <0.0, 1.0>\n}\ny 1\n",
                                     "sor { 4,\n  <0.0, 2.0>\n  <0.5, 2.5>\n  <0.45, 2.5+0>\n  "
                                     "<0.0, 3.0>\n}\n") +
                            added)
        << workers << " workers";
    EXPECT_NE(r.notes.find("a.pov:2-7: b.pov:2-7: 3 lines replaced; no directive can stand there, "
                           "and the stretch around it is longer than the window: it switches "
                           "whole at clock 0.5, both scenes' lines read again\n"),
              std::string::npos)
        << r.notes;
    EXPECT_EQ(r.tally.kept, 0u) << workers << " workers";
    EXPECT_FALSE(r.tally.read_again_failed);

    s.read_twice = false;
    r = run_texts(workers, a, b, s);
    EXPECT_EQ(r.output, switched("x 1\n", "x 1 2\n") +
                            "sor { 3,\n  <0.0, 0.0>\n  <0.5, 0.5>\n  <0.0, 1.0>\n}\ny 1\n" + added)
        << workers << " workers";
    EXPECT_NE(r.notes.find("a.pov:2-5: b.pov:2-5: a list's count differs, and no switch of its "
                           "object can stand within the window: the start scene's lines stand, "
                           "its count and list\n"),
              std::string::npos)
        << r.notes;
    EXPECT_EQ(r.tally.kept, 6u) << workers << " workers";
  }
}

// Where a scene read again is not what was read (the file changed
// meanwhile), the run says so and its output is not whole.
TEST(Morph, StretchReadAgainMustBeTheSame) {
  class Changed : public ByteSource {
   public:
    Changed(std::string first, std::string later) : first_(std::move(first)), later_(std::move(later)), text_(first_) {}
    long read(char* buf, std::size_t n) override { return text_.read(buf, n); }
    std::unique_ptr<ByteSource> again() const override {
      return std::make_unique<StringSource>(later_);
    }

   private:
    std::string first_, later_;
    StringSource text_;
  };
  const std::string a = "x 1\nsor { 3,\n  <0.0, 0.0>\n  <0.5, 0.5>\n  <0.0, 1.0>\n}\ny 1\n";
  const std::string b =
      "x 1 2\nsor { 4,\n  <0.0, 2.0>\n  <0.5, 2.5>\n  <0.45, 2.5+0>\n  <0.0, 3.0>\n}\ny 2\n";
  std::string edited = b;
  edited[edited.find("2.5+0")] = '3';
  for (const std::string& later : {b, std::string("x 1 2\nsor { 4,\n  <0.0, 2.0>\n"), edited}) {
    StringSource s1(a);
    Changed s2(b, later);
    SceneInput in1(s1), in2(s2);
    TokenList l1, l2;
    std::string output, console, err;
    Writer out(&output), con(&console), notes_out(&err);
    Notes notes{&notes_out, {"a.pov", "b.pov"}};
    AlignBounds bounds;
    bounds.window_lines = 3;
    MorphTally t = run_morph(in1, in2, &out, l1, l2, con, notes, default_stored_line_max, 0, bounds);
    notes_out.flush();
    const bool same = later == b;
    EXPECT_EQ(t.read_again_failed, !same) << later;
    EXPECT_EQ(err.find("b.pov:2-7: the scenes' lines read again differ from those read before "
                       "(a file changed, or a read failed): the output is not whole\n") !=
                  std::string::npos,
              !same)
        << err;
  }
}

// The note on a count that switches says so, with and without workers.
TEST(Morph, ListCountNote) {
  for (unsigned workers : {0, 3}) {
    StringSource s1("mesh2 {\n  vertex_vectors {\n    3,\n"), s2("mesh2 {\n  vertex_vectors {\n    4,\n");
    SceneInput in1(s1), in2(s2);
    TokenList l1, l2;
    std::string output, console, err;
    Writer out(&output), con(&console), notes_out(&err);
    Notes notes;
    notes.err = &notes_out;
    notes.names[0] = "a.pov";
    notes.names[1] = "b.pov";
    run_morph(in1, in2, &out, l1, l2, con, notes, default_stored_line_max, workers);
    notes_out.flush();
    EXPECT_EQ(err, "scenetween: a.pov:3: b.pov:3: 3 and 4 count the items of a list, which "
                   "cannot glide; the line switches at clock 0.5\n")
        << workers << " workers";
  }
}

// Numbers that count or name something switch where they differ, with a
// note that says why: a name declared with an integer in both scenes and
// used as an array's size or index, a #switch value, an #if's whole
// condition or seed()'s argument (before or after its declaration), seed()'s
// own argument, and the numbers of a mesh2's index lists. The console says
// what it says where they glide.
TEST(Morph, CountingNumbers) {
  const std::string note_end = "; the line switches at clock 0.5\n";
  // The tokenizer's warnings of the ';' of both lines, at these bytes.
  auto semis = [](std::size_t a, std::size_t b) {
    return "Parse Warning: NULL found @ " + std::to_string(a) + "=59\nParse Warning: NULL found @ " +
           std::to_string(b) + "=59\n";
  };
  static const struct {
    std::string a, b, output, console, notes;
  } cases[] = {
      {"#declare N = 4;\n#declare A = array[N];\n", "#declare N = 5;\n#declare A = array[N];\n",
       switched("#declare N=4;\n", "#declare N=5;\n") + "#declare A = array[N];\n",
       semis(14, 14) + numbers(4, 5),
       "scenetween: a.pov:1: b.pov:1: N counts: used as an array size at a.pov:2" + note_end},
      {"#macro M()\n  #local A = array[2][N];\n#end\n#declare N = 4;\n",
       "#macro M()\n  #local A = array[2][N];\n#end\n#declare N = 6;\n",
       "#macro M()\n  #local A = array[2][N];\n#end\n" +
           switched("#declare N=4;\n", "#declare N=6;\n"),
       semis(14, 14) + numbers(4, 6),
       "scenetween: a.pov:4: b.pov:4: N counts: used as an array size at a.pov:2" + note_end},
      // a point early in the declaration's comment
      {"#local K=4;// 1.5 m\n#local A=array[K];\n", "#local K=5;// 1.5 m\n#local A=array[K];\n",
       switched("#local K=4;\n", "#local K=5;\n") + "#local A=array[K];\n",
       semis(10, 10) + numbers(4, 5),
       "scenetween: a.pov:1: b.pov:1: K counts: used as an array size at a.pov:2" + note_end},
      // a use on the declaration's own line
      {"#declare N = 4; #declare A = array[N];\n", "#declare N = 5; #declare A = array[N];\n",
       switched("#declare N=4; #declare A=array[N];\n", "#declare N=5; #declare A=array[N];\n"),
       "Parse Warning: NULL found @ 14=59\nParse Warning: NULL found @ 37=59\n"
       "Parse Warning: NULL found @ 14=59\nParse Warning: NULL found @ 37=59\n" +
           numbers(4, 5),
       "scenetween: a.pov:1: b.pov:1: N counts: used as an array size at a.pov:1" + note_end},
      {"#local Pick = 0;\nsphere { 0, 1 pigment { color C[Pick] } }\n",
       "#local Pick = 2;\nsphere { 0, 1 pigment { color C[Pick] } }\n",
       switched("#local Pick=0;\n", "#local Pick=2;\n") +
           "sphere { 0, 1 pigment { color C[Pick] } }\n",
       semis(15, 15) + numbers(0, 2),
       "scenetween: a.pov:1: b.pov:1: Pick counts: used as an array index at a.pov:2" + note_end},
      {"#declare Shape = 1;\n#switch (Shape)\n#end\n", "#declare Shape = 2;\n#switch (Shape)\n#end\n",
       switched("#declare Shape=1;\n", "#declare Shape=2;\n") + "#switch (Shape)\n#end\n",
       semis(18, 18) + numbers(1, 2),
       "scenetween: a.pov:1: b.pov:1: Shape counts: used as a #switch, #case or #range value at "
       "a.pov:2" + note_end},
      {"#declare UseFog = 0; // off.\n#if (UseFog)\n#end\n",
       "#declare UseFog = 1; // on.\n#if (UseFog)\n#end\n",
       switched("#declare UseFog=0;\n", "#declare UseFog=1;\n") + "#if (UseFog)\n#end\n",
       semis(19, 19) + numbers(0, 1),
       "scenetween: a.pov:1: b.pov:1: UseFog counts: used as the whole condition of an #if at "
       "a.pov:2" + note_end},
      {"#if (Flag = 1)\n#end\n#declare Flag = 0;\n", "#if (Flag = 1)\n#end\n#declare Flag = -1;\n",
       "#if (Flag = 1)\n#end\n" + switched("#declare Flag=0;\n", "#declare Flag=-1;\n"),
       semis(17, 18) + numbers(0, -1),
       "scenetween: a.pov:3: b.pov:3: Flag counts: used as the whole condition of an #if at "
       "a.pov:1" + note_end},
      {"#declare S = 12;\n#declare R = seed(S)\n", "#declare S = 7;\n#declare R = seed(S)\n",
       switched("#declare S=12;\n", "#declare S=7;\n") + "#declare R = seed(S)\n",
       semis(15, 14) + numbers(12, 7),
       "scenetween: a.pov:1: b.pov:1: S counts: used as the argument of seed() at a.pov:2" +
           note_end},
      {"#declare R = seed(123);\n", "#declare R = seed(7);\n",
       switched("#declare R=seed(123);\n", "#declare R=seed(7);\n"),
       semis(22, 20) + numbers(123, 7),
       "scenetween: a.pov:1: b.pov:1: 123 and 7 are the argument of seed(), which names a stream "
       "of random numbers and cannot glide" + note_end},
      // in the rest of both scenes, after the token counts differ
      {"x 1\n#declare N = 4;\n#declare A = array[N];\n",
       "x 1 2\n#declare N = 5;\n#declare A = array[N];\n",
       switched("x 1\n", "x 1 2\n") + switched("#declare N=4;\n", "#declare N=5;\n") +
           "#declare A = array[N];\n",
       "Different number of tokens in (next significant) line...\n x 1\n has 2 tokens..\n x 1 2\n"
       " has 3 tokens..\n",
       "scenetween: a.pov:1: b.pov:1: 2 tokens against 3; from here the rest of both scenes is "
       "aligned line with line\nscenetween: a.pov:1: b.pov:1: 1 line switches at clock 0.5\n"
       "scenetween: a.pov:2: b.pov:2: N counts: used as an array size at a.pov:3" + note_end},
      // where the quick way would merge the line
      {"x rand(seed(123))\n", "x rand(seed(9))\n",
       switched("x rand(seed(123))\n", "x rand(seed(9))\n"), numbers(123, 9),
       "scenetween: a.pov:1: b.pov:1: 123 and 9 are the argument of seed(), which names a stream "
       "of random numbers and cannot glide" + note_end},
      {"x rand(seed (123))\n", "x rand(seed (9))\n",
       switched("x rand(seed(123))\n", "x rand(seed(9))\n"), numbers(123, 9),
       "scenetween: a.pov:1: b.pov:1: 123 and 9 are the argument of seed(), which names a stream "
       "of random numbers and cannot glide" + note_end},
      {"x rand(seed( 123))\n", "x rand(seed( 9))\n",
       switched("x rand(seed(123))\n", "x rand(seed(9))\n"), numbers(123, 9),
       "scenetween: a.pov:1: b.pov:1: 123 and 9 are the argument of seed(), which names a stream "
       "of random numbers and cannot glide" + note_end},
      {"sphere { 0, rand(seed(123)) }\n", "sphere { 0, rand(seed(9)) }\n",
       switched("sphere{0,rand(seed(123))}\n", "sphere{0,rand(seed(9))}\n"),
       numbers(123, 9),
       "scenetween: a.pov:1: b.pov:1: 123 and 9 are the argument of seed(), which names a stream "
       "of random numbers and cannot glide" + note_end},
      {"mesh2 {\n  vertex_vectors { 2,\n    <0,0,0>,\n    <1,1,0>\n  }\n  face_indices { 2,\n"
       "    <0,1,2>,\n    <1,3,2>\n  }\n}\n",
       "mesh2 {\n  vertex_vectors { 2,\n    <0,1,0>,\n    <1,1,0>\n  }\n  face_indices { 2,\n"
       "    <0,2,1>,\n    <1,3,2>\n  }\n}\n",
       "mesh2 {\n  vertex_vectors { 2,\n<0," + glide(0, 1) + ",0>,\n    <1,1,0>\n  }\n" +
           "  face_indices { 2,\n" + switched("<0,1,2>,\n", "<0,2,1>,\n") +
           "    <1,3,2>\n  }\n}\n",
       numbers(0, 1) + numbers(1, 2) + numbers(2, 1),
       "scenetween: a.pov:7: b.pov:7: 1 and 2 name items of a list: indices of face_indices at "
       "a.pov:6" + note_end},
      // not an integer in both scenes, a loop's bound, a name that does not
      // count: they glide
      {"#declare N = 4;\n#declare A = array[N];\n", "#declare N = 4.5;\n#declare A = array[N];\n",
       "#declare N= (4.000000+(4.500000-4.000000)*clock) ;\n#declare A = array[N];\n",
       semis(14, 16) + "4.000000 -> 4.500000 ..\n", ""},
      {"#declare N = 4;\n#for (I, 0, N - 1)\n#end\n", "#declare N = 5;\n#for (I, 0, N - 1)\n#end\n",
       "#declare N=" + glide(4, 5) + ";\n#for (I, 0, N - 1)\n#end\n",
       semis(14, 14) + numbers(4, 5), ""},
      {"#declare N = 4;\n#declare A = array[M];\n", "#declare N = 5;\n#declare A = array[M];\n",
       "#declare N=" + glide(4, 5) + ";\n#declare A = array[M];\n",
       semis(14, 14) + numbers(4, 5), ""},
  };
  for (const auto& c : cases) {
    expect_both_ways(c.a, c.b, c.output, c.console);
    for (std::size_t buffer : {5, 64})
      EXPECT_EQ(morph(c.a, c.b, true, buffer, 7).output, c.output) << c.a << " buffer " << buffer;
    for (unsigned workers : {0u, 3u}) {
      RunSetup s;
      s.notes = true;
      MorphRun r = run_texts(workers, c.a, c.b, s);
      EXPECT_EQ(r.notes, c.notes) << c.a << workers << " workers";
    }
  }
}

// A scene that cannot be read twice (a pipe) is not scanned: its numbers
// glide, and a note says why, once.
TEST(Morph, CountingNumbersOfAPipe) {
  const std::string a = "#declare N = 4\n#declare A = array[N];\n#declare M = 1\n#declare "
                        "B = array[M];\n";
  const std::string b = "#declare N = 5\n#declare A = array[N];\n#declare M = 2\n#declare "
                        "B = array[M];\n";
  RunSetup s;
  s.notes = true;
  s.read_twice = false;
  MorphRun r = run_texts(0, a, b, s);
  EXPECT_EQ(r.output, "#declare N=" + glide(4, 5) + "\n#declare A = array[N];\n#declare M=" +
                          glide(1, 2) + "\n#declare B = array[M];\n");
  const std::string why =
      ": not a file, which is read once: the names that count (array sizes and indices, #switch "
      "values, #if flags, seed()) and mesh2's index lists are not looked for in it, and may "
      "glide\n";
  EXPECT_EQ(r.notes, "scenetween: a.pov" + why + "scenetween: b.pov" + why);
}

// Lines past the length up to which tokens are stored are counted first,
// then merged token by token: the same text as for a stored line.
TEST(Morph, LongLines) {
  const int n = 3000;  // fragments of 7 bytes and more: lines above 16 KiB
  const std::string expr_2_3 = " (2.000000+(3.000000-2.000000)*clock) ";
  const std::string warning = "Parse Warning: NULL found @ " + std::to_string(7 * n + 1) + "=43\n";
  const struct {
    std::string a, b, output, console;
  } cases[] = {
      {times("<1,2> (x) -1, ", n) + "\n", times("<1,3> (x) -2, ", n) + "\n",
       times("<1," + expr_2_3 + ">(x)+ (-1.000000+(-2.000000--1.000000)*clock) ,", n) + "\n",
       times("2.000000 -> 3.000000 ..\n-1.000000 -> -2.000000 ..\n", n)},
      // warnings and a comment at the end of the line
      {times("<1,2>, ", n) + "a+b // c\n", times("<1,3>, ", n) + "a+b // d\n",
       times("<1," + expr_2_3 + ">,", n) + "a+b\n",
       warning + warning + times("2.000000 -> 3.000000 ..\n", n)},
      {times("<1,1>, ", n) + "x\n", times("<1,1>, ", n) + "5\n",
       "#if (clock < 0.5)\n" + times("<1,1>,", n) + "x\n#else\n" + times("<1,1>,", n) + "5\n#end\n",
       "Tokens differnt type..\ntok[" + std::to_string(6 * n) + "]=[1]to[2]= x to 5\n"},
      {"a\n" + times("<1,2>, ", n) + "\ny 1\n", "a\n" + times("<1,2>, ", n) + "3\ny 2\n",
       "a\n#if (clock < 0.5)\n" + times("<1,2>, ", n) + "\n#else\n" + times("<1,2>, ", n) +
           "3\n#end\ny (1.000000+(2.000000-1.000000)*clock) \n",
       "Different number of tokens in (next significant) line...\n " + times("<1,2>, ", n) +
           "\n has " + std::to_string(6 * n) + " tokens..\n " + times("<1,2>, ", n) + "3\n has " +
           std::to_string(6 * n + 1) + " tokens..\n"},
      // where a+(b-a) is not b, the other form
      {times("<0.5,0.82> ", n) + "\n", times("<0.25,0.3> ", n) + "\n",
       times("< (0.500000+(0.250000-0.500000)*clock) , (0.820000*(1-clock)+0.300000*clock) >", n) +
           "\n",
       times("0.500000 -> 0.250000 ..\n0.820000 -> 0.300000 ..\n", n)},
      // one side long, the other stored
      {"x 1" + std::string(20000, ' ') + "\n", "x 2\n",
       "x (1.000000+(2.000000-1.000000)*clock) \n", "1.000000 -> 2.000000 ..\n"},
      // a long line without tokens is passed over
      {"x 1\n//" + std::string(20000, 'c') + "\ny 2\n", "x 1\ny 3\n", "x 1\ny" + expr_2_3 + "\n",
       "2.000000 -> 3.000000 ..\n"},
  };
  for (const auto& c : cases) {
    for (std::size_t buffer : {std::size_t{1} << 18, std::size_t{700}}) {
      Result r = morph(c.a, c.b, true, buffer, 7);
      EXPECT_EQ(r.output, c.output) << c.a.substr(0, 40) << " buffer " << buffer;
      EXPECT_EQ(r.console, c.console) << c.a.substr(0, 40) << " buffer " << buffer;
    }
  }
}

// Another clock's name, short or longer than ClockText's block: both
// forms of the expression follow it, from the quick path, the token walk
// and long lines, with workers and without.
TEST(Morph, OtherClockName) {
  for (const std::string name : {"T", "a_clock_name_longer_than_the_end_block_holds"}) {
    const std::string blend = "*(1-" + name + ")+", end = "*" + name + ") ";
    const struct {
      std::string a, b, output, console;
    } cases[] = {
        {"v <0.820000, -1.500000> 0.82 -0.5\n", "v <0.300000, 2.250000> 0.3 -0.25\n",
         "v< (0.820000" + blend + "0.300000" + end + ", (-1.500000+(2.250000--1.500000)" + end +
             "> (0.820000" + blend + "0.300000" + end + "+ (-0.500000+(-0.250000--0.500000)" + end +
             "\n",
         "0.820000 -> 0.300000 ..\n-1.500000 -> 2.250000 ..\n0.820000 -> 0.300000 ..\n"
         "-0.500000 -> -0.250000 ..\n"},
        // a character the quick path leaves to the walk
        {"#declare V = 0.82;\n", "#declare V = 0.3;\n",
         "#declare V= (0.820000" + blend + "0.300000" + end + ";\n",
         "Parse Warning: NULL found @ 17=59\nParse Warning: NULL found @ 16=59\n"
         "0.820000 -> 0.300000 ..\n"},
        {"x 0.82" + std::string(5000, '0') + "\n", "x 0.3\n",
         "x (0.82" + std::string(5000, '0') + blend + "0.300000" + end + "\n",
         "0.820000 -> 0.300000 ..\n"},
    };
    for (const auto& c : cases)
      for (unsigned workers : {0, 3})
        for (std::size_t stored : {default_stored_line_max, std::size_t{0}}) {
          RunSetup setup;
          setup.stored_line_max = stored;
          setup.clock = ClockText(name, {});
          MorphRun r = run_texts(workers, c.a, c.b, setup);
          EXPECT_EQ(r.output, c.output) << name << ": " << c.a.substr(0, 40) << " stored up to "
                                        << stored << ", " << workers << " workers";
          EXPECT_EQ(r.console, c.console) << name << ": " << c.a.substr(0, 40);
        }
  }
}

// Empty if x and y are the same, else where they part (texts too long to print).
std::string where_they_part(const std::string& x, const std::string& y) {
  if (x == y) return "";
  std::size_t i = 0;
  while (i < x.size() && i < y.size() && x[i] == y[i]) ++i;
  return "at " + std::to_string(i) + ": " + x.substr(i, 40) + " | " + y.substr(i, 40);
}

// Scenes of many batches for the workers, with stretches where most lines
// differ and stretches where few do: every kind of line, and a run that
// ends at a count mismatch deep inside, must come out as in one thread.
TEST(Morph, WorkersKeepTheOrderOfLines) {
  auto scenes = [](bool mismatch) {
    std::pair<std::string, std::string> p;
    auto& [a, b] = p;
    for (int i = 0; i < 200000; ++i) {
      std::string n = std::to_string(i % 97);
      bool few = i / 50000 % 2;  // 4 lines in 100 differ, else 4 in 5
      switch (few ? i % 100 : i % 5) {
        case 0: a += "v <1," + n + ",-2.5>,\n"; b += "v <1," + n + ",-3.25>,\n"; break;
        case 1: a += "// only here\n"; break;  // passed over on one side
        case 2: a += "t \"x\" a+b 1\n"; b += "t \"x\" a+b 2\n"; break;  // warnings
        case 3: a += "c Red\n"; b += "c Blue\n"; break;
        default: a += "v <" + n + ",0,0>,\n"; b += "v <" + n + ",0,0>,\n";
      }
      if (i % 25000 == 24999) {  // long pairs, merged in this thread
        a += times("<1,2>, ", 3000) + "\n";
        b += times("<1,3>, ", 3000) + "\n";
      }
      if (mismatch && i == 170000) {
        a += "box { <1,2,3> }\n";
        b += "box { <1,2> }\n";
      }
    }
    return p;
  };
  for (bool mismatch : {false, true})
    for (bool output_on : {true, false}) {
      auto [a, b] = scenes(mismatch);
      Result r = morph_with(0, a, b, output_on);
      EXPECT_EQ(r.console.find("Different number") != std::string::npos, mismatch);
      for (unsigned workers : {1, 2, 5}) {
        Result w = morph_with(workers, a, b, output_on, 1 << 12, 1000);
        EXPECT_EQ(where_they_part(w.output, r.output), "") << workers << " workers";
        EXPECT_EQ(where_they_part(w.console, r.console), "") << workers << " workers";
        EXPECT_EQ(w.tally, r.tally) << workers << " workers";
      }
    }
}

}  // namespace
}  // namespace scenetween

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morph/align.hpp"
#include "morph/morph.hpp"
#include "morph/test_run.hpp"

namespace scenetween {
namespace {

TEST(Align, LinesMatch) {
  static const struct {
    const char *a, *b;
    bool match;
  } cases[] = {
      {"sphere { <0, 1, 2>, 0.5 }\n", "sphere { <0, 1, 2>, 0.5 }\n", true},
      {"sphere { <0, 1, 2>, 0.5 }\n", "sphere { <-3, 1.25, 2>, 7 }\n", true},
      {"v <1,2,3>, <4,5,6>,\n", "v <-1.5,2,3.25>, <4,-5,6000>,\n", true},
      // white space between tokens, a line feed, a comment: not tokens
      {"a  (1)\n", "a(2)", true},
      {"x 1 // one\n", "x 2 // two\n", true},
      {"x 1\n", "x 2 3\n", false},
      {"color Red\n", "color Blue\n", false},
      {"color Red, and a tail of words longer than sixteen bytes\n",
       "color Blue, and a tail of words longer than sixteen bytes\n", false},
      {"a b\n", "ab\n", false},
      {"a 1\n", "a1\n", true},  // a Word and a Number either way
      {"x -1\n", "x 1\n", true},
      {"x 1-2\n", "x 1 -2\n", false},
      // the digits of a name are a number token: the walk tells them apart
      {"pigment { Gray20 }\n", "pigment { Gray80 }\n", true},
      // a line without tokens matches only its equal
      {"\n", "\n", true},
      {"\n", "  \n", false},
      {"// a\n", "// b\n", false},
      {"// a\n", "x\n", false},
      // a '//' in a string ends the tokens there, as for the tokenizer
      {"s \"http://a\" 1\n", "s \"http://b\" 2\n", true},
      // characters the tokenizer warns about are tokens of their own
      {"a+1\n", "a+2\n", true},
      {"a+1\n", "a*1\n", false},
      // long lines, numbers running over sixteen bytes
      {"x 123456789012345678901234567890 y\n", "x 1 y\n", true},
      {"x 123456789012345678901234567890 y\n", "x 1 z\n", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lines_match(c.a, c.b), c.match) << c.a << c.b;
    EXPECT_EQ(lines_match(c.b, c.a), c.match) << c.b << c.a;
    // The same lines standing in longer texts, where the quick test looks
    // at sixteen bytes at a time.
    std::string pad(40, ' ');
    EXPECT_EQ(lines_match(pad + c.a, pad + c.b), c.match) << c.a << c.b;
  }
}

// The lines of a scene from a list, counting how many were read.
class ListSource : public LineSource {
 public:
  explicit ListSource(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  bool next(std::string_view& line) override {
    if (read_ == lines_.size()) return false;
    line = lines_[read_++];
    return true;
  }
  bool failed() const override { return false; }
  Blocks blocks() override { return {}; }
  std::size_t read() const { return read_; }

 private:
  std::vector<std::string> lines_;
  std::size_t read_ = 0;
};

// The steps an alignment takes, as "=" for a match, "-n" and "+n" for the
// lines a gap removes and adds, "u" for an unaligned pair ("u!" the first
// of a run), and the lines it gave out in either step.
std::string steps(const std::vector<std::string>& a, const std::vector<std::string>& b,
                  const AlignBounds& bounds = {}, std::size_t* most_ahead = nullptr) {
  ListSource sa(a), sb(b);
  Aligner aligner(sa, sb, bounds);
  AlignStep step;
  std::string s;
  std::size_t taken[2] = {0, 0};
  std::vector<std::string> got[2];
  while (aligner.next(step)) {
    if (!s.empty()) s += ' ';
    if (step.kind == AlignStep::match) {
      s += '=';
      EXPECT_TRUE(lines_match(step.lines[0][0], step.lines[1][0]));
    } else if (step.kind == AlignStep::unaligned) {
      s += step.first ? "u!" : "u";
    } else {
      for (int i = 0; i < 2; ++i) {
        if (step.lines[i].empty()) continue;
        s += i ? '+' : '-';
        s += std::to_string(step.lines[i].size());
      }
    }
    for (int i = 0; i < 2; ++i) {
      for (std::string_view l : step.lines[i]) got[i].emplace_back(l);
      taken[i] += step.lines[i].size();
    }
    if (most_ahead)
      *most_ahead = std::max({*most_ahead, sa.read() - taken[0], sb.read() - taken[1]});
  }
  // Every line comes out once, in order.
  EXPECT_EQ(got[0], a);
  EXPECT_EQ(got[1], b);
  return s;
}

// Lines "name N" with numbers that differ from scene to scene: they match
// their partners.
std::vector<std::string> lines(std::initializer_list<const char*> names, int number) {
  std::vector<std::string> v;
  for (const char* n : names) v.push_back(std::string(n) + " " + std::to_string(number++) + "\n");
  return v;
}

TEST(Align, FewestLinesAddedAndRemoved) {
  static const struct {
    std::vector<std::string> a, b;
    const char* steps;
  } cases[] = {
      {lines({"a", "b", "c", "d"}, 1), lines({"a", "x", "b", "c", "d"}, 5), "= +1 = = ="},
      {lines({"a", "x", "b", "c", "d"}, 1), lines({"a", "b", "c", "d"}, 5), "= -1 = = ="},
      {lines({"a", "x", "b", "c", "d"}, 1), lines({"a", "y", "b", "c", "d"}, 5), "= -1+1 = = ="},
      {lines({"a", "x", "y", "b", "c", "d"}, 1), lines({"a", "z", "b", "c", "d"}, 9),
       "= -2+1 = = ="},
      // at either end, where the end of both scenes confirms the gap
      {lines({"a", "b"}, 1), lines({"x", "a", "b"}, 1), "+1 = ="},
      {lines({"a", "b"}, 1), lines({"a", "b", "x", "y"}, 1), "= = +2"},
      {lines({"a", "b", "x"}, 1), lines({"a", "b"}, 1), "= = -1"},
      {lines({"x"}, 1), {}, "-1"},
      {{}, lines({"x", "y"}, 1), "+2"},
      {lines({"a", "b"}, 1), lines({"x", "y"}, 1), "-2+2"},
      // two gaps, each confirmed by three pairs
      {lines({"a", "b", "c", "d", "e", "f", "g"}, 1),
       lines({"a", "x", "b", "c", "d", "e", "f", "y", "g"}, 1), "= +1 = = = = = +1 ="},
  };
  for (const auto& c : cases) EXPECT_EQ(steps(c.a, c.b), c.steps) << c.steps;
}

// A gap ends at three matching pairs in a row, not at a lone closing brace
// that happens to match: an object inserted before a line whose next lines
// it shares.
TEST(Align, ThreeMatchesConfirmAGap) {
  std::vector<std::string> a = {"a 1\n", "}\n", "b 2\n", "c 3\n", "d 4\n"};
  std::vector<std::string> b = {"x\n", "}\n", "y\n", "a 1\n", "}\n", "b 2\n", "c 3\n", "d 4\n"};
  EXPECT_EQ(steps(a, b), "+3 = = = = =");
  AlignBounds one;
  one.confirm = 1;
  EXPECT_EQ(steps(a, b, one), "-1+1 = +3 = = =");
}

// A copy inserted before its original (here with other numbers) slides up
// over the pairs held before it, so that the original pairs with itself;
// so does a copy removed.
TEST(Align, InsertionSlidesUp) {
  std::vector<std::string> original = {"p\n", "o 1\n", "o 2\n", "r\n", "s\n", "t\n"};
  std::vector<std::string> copied = {"p\n", "o 5\n", "o 6\n", "o 1\n", "o 2\n", "r\n", "s\n", "t\n"};
  EXPECT_EQ(steps(original, copied), "= +2 = = = = =");
  EXPECT_EQ(steps(copied, original), "= -2 = = = = =");
  AlignBounds none;
  none.slide = 0;
  EXPECT_EQ(steps(original, copied, none), "= = = +2 = = =");
  // Over equal pairs too, as far as it makes a pair equal.
  std::vector<std::string> a = {"o 1\n", "q\n", "r\n", "s\n", "t\n"};
  std::vector<std::string> b = {"o 2\n", "q\n", "o 1\n", "q\n", "r\n", "s\n", "t\n"};
  EXPECT_EQ(steps(a, b), "+2 = = = = =");
  // No further than that.
  std::vector<std::string> c = {"q\n", "q\n", "r\n", "s\n", "t\n"};
  std::vector<std::string> d = {"q\n", "q\n", "q\n", "r\n", "s\n", "t\n"};
  EXPECT_EQ(steps(c, d), "= = +1 = = =");
}

// The slide goes over at most bounds.slide held pairs: a copied block of
// 16 lines slides up whole, its original paired with itself; one of 17
// lines is longer than the pairs held, and pairs by place.
TEST(Align, SlideUpToItsBound) {
  auto matches = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += " =";
    return s;
  };
  const struct {
    int lines;
    std::string steps;
  } rows[] = {
      {16, "= +16" + matches(16 + 3)},
      // o 1 pairs with o 101, the rest of the copy is added after it
      {17, "= = +17" + matches(16 + 3)},
  };
  for (const auto& row : rows) {
    std::vector<std::string> original = {"p\n"}, copied = {"p\n"};
    for (int i = 1; i <= row.lines; ++i) copied.push_back("o " + std::to_string(100 + i) + "\n");
    for (int i = 1; i <= row.lines; ++i) {
      original.push_back("o " + std::to_string(i) + "\n");
      copied.push_back("o " + std::to_string(i) + "\n");
    }
    for (const char* l : {"r\n", "s\n", "t\n"}) {
      original.push_back(l);
      copied.push_back(l);
    }
    EXPECT_EQ(steps(original, copied), row.steps) << row.lines;
  }
}

// Lines that only look alike, like the points of a list, pair where no
// path through equal lines costs less: two points joined or one split
// leave the points after them paired with themselves, not each with its
// neighbour; an edited point among equal lines still pairs with its edit.
TEST(Align, EqualLinesOverLookAlikes) {
  static const struct {
    std::vector<std::string> a, b;
    const char* steps;
  } cases[] = {
      {{"<1, -1>,\n", "<0.2, 0.2>,\n", "<-0.2, 0.2>,\n", "<-1, -1>,\n", "<1, -1>\n", "}\n"},
       {"<1, -1>, <0.2, 0.2>,\n", "<-0.2, 0.2>,\n", "<-1, -1>,\n", "<1, -1>\n", "}\n"},
       "-2+1 = = = ="},
      {{"<1, -1>, <0.2, 0.2>,\n", "<-0.2, 0.2>,\n", "<-1, -1>,\n", "<1, -1>\n", "}\n"},
       {"<1, -1>,\n", "<0.2, 0.2>,\n", "<-0.2, 0.2>,\n", "<-1, -1>,\n", "<1, -1>\n", "}\n"},
       "-1+2 = = = ="},
      // the last point of a list joined to the one before it: the path
      // that pairs look-alikes is two edits shorter in sight, but pairs
      // every point of the next list with its neighbour
      {{"<-1, -1>,\n", "<1, -1>\n", "<-0.2, 0>,  // inner\n", "<-0.2, -0.4>,\n", "<0.2, -0.4>,\n",
        "<0.2, 0>,\n", "<-0.2, 0>,\n", "<-0.2, -0.4>,\n", "<0.2, -0.4>\n", "<-0.4, -0.2>, // next\n"},
       {"<-1, -1>, <1, -1>\n", "<-0.2, 0>,  // inner\n", "<-0.2, -0.4>,\n", "<0.2, -0.4>,\n",
        "<0.2, 0>,\n", "<-0.2, 0>,\n", "<-0.2, -0.4>,\n", "<0.2, -0.4>\n", "<-0.4, -0.2>, // next\n"},
       "-2+1 = = = = = = = ="},
      // three joined into one, the lines removed found as they slide up
      {{"<1, 1>,\n", "<2, 2>,\n", "<3, 3>,\n", "<4, 4>,\n", "<5, 5>,\n", "<6, 6>,\n",
        "<7, 7>\n"},
       {"<1, 1>, <2, 2>, <3, 3>,\n", "<4, 4>,\n", "<5, 5>,\n", "<6, 6>,\n", "<7, 7>\n"},
       "+1 -3 = = = ="},
      // joined where every point moved: nothing is equal, and the fewest
      // edits stand
      {{"<1, 1>,\n", "<2, 2>,\n", "<3, 3>,\n", "<4, 4>,\n", "<5, 5>\n"},
       {"<1, 1>, <2, 2>,\n", "<3.5, 3>,\n", "<4.5, 4>,\n", "<5.5, 5>\n"},
       "+1 = = -2 ="},
      {{"x\n", "l 1\n", "l 2\n", "l 3\n", "l 4\n"}, {"y\n", "l 1\n", "l 9\n", "l 3\n", "l 4\n"},
       "-1+1 = = = ="},
  };
  for (const auto& c : cases) EXPECT_EQ(steps(c.a, c.b), c.steps) << c.steps;
}

// Past the window or the edits a search may make, lines are paired line
// against line, then the search starts again; nothing is read further
// ahead than the window.
TEST(Align, BoundsCrossed) {
  std::vector<std::string> a, b;
  for (std::string x = "x"; x.size() <= 6; x += 'x') {
    a.push_back('a' + x + '\n');
    b.push_back('b' + x + '\n');
  }
  a.push_back("m 1\n");
  b.push_back("m 2\n");
  for (auto* v : {&a, &b})
    for (const char* l : {"n\n", "o\n", "p\n"}) v->push_back(l);
  EXPECT_EQ(steps(a, b), "-6+6 = = = =");
  AlignBounds small;
  small.edits = 4;
  small.unaligned_lines = 4;
  EXPECT_EQ(steps(a, b, small), "u! u u u -2+2 = = = =");
  small.edits = 256;
  small.window_lines = 3;
  small.unaligned_lines = 2;
  std::size_t ahead = 0;
  EXPECT_EQ(steps(a, b, small, &ahead), "u! u u! u u! u = = = =");
  EXPECT_LE(ahead, small.window_lines + 1);
  // Bytes: a window of one line past the head.
  small = {};
  small.window_bytes = 1;
  small.unaligned_lines = 3;
  EXPECT_EQ(steps(a, b, small), "u! u u u! u u = = = =");
  // Every line matching: what is read ahead is the held pairs.
  std::vector<std::string> long_a(100000, "v 1\n"), long_b(100000, "v 2\n");
  ahead = 0;
  EXPECT_EQ(steps(long_a, long_b, {}, &ahead).size(), 2 * 100000 - 1);
  EXPECT_LE(ahead, AlignBounds{}.slide + 1);
}


struct Result {
  std::string output, console, notes;
};

// The notes of the rest: all but the note on the pair whose counts differ.
std::string rest_notes(const std::string& notes) {
  std::string kept;
  std::size_t at = 0;
  while (at < notes.size()) {
    std::size_t end = notes.find('\n', at);
    end = end == std::string::npos ? notes.size() : end + 1;
    std::string_view line(notes.data() + at, end - at);
    if (line.find(" against ") == std::string_view::npos) kept += line;
    at = end;
  }
  return kept;
}

Result morph_with(unsigned workers, const std::string& a, const std::string& b,
                  const AlignBounds& bounds, std::size_t buffer = 1 << 18,
                  std::size_t chunk = 1 << 20,
                  std::size_t stored_line_max = default_stored_line_max, bool read_twice = true) {
  RunSetup s{true, buffer, chunk, stored_line_max, bounds, true};
  s.read_twice = read_twice;
  MorphRun run = run_texts(workers, a, b, s);
  return {run.output, run.console, rest_notes(run.notes)};
}

// The morph in this thread; with workers, small buffers and every line
// taken as a long one, the same.
// read_twice: whether the scenes can be read again (files, not pipes).
Result morph(const std::string& a, const std::string& b, const AlignBounds& bounds = {},
             bool read_twice = true) {
  Result r = morph_with(0, a, b, bounds, 1 << 18, 1 << 20, default_stored_line_max, read_twice);
  auto same = [&](const Result& x, const char* how) {
    EXPECT_EQ(x.output, r.output) << how << "\n" << a << "---\n" << b;
    EXPECT_EQ(x.console, r.console) << how << "\n" << a << "---\n" << b;
    EXPECT_EQ(x.notes, r.notes) << how << "\n" << a << "---\n" << b;
  };
  same(morph_with(3, a, b, bounds, 1 << 18, 1 << 20, default_stored_line_max, read_twice),
       "with workers");
  same(morph_with(0, a, b, bounds, 1 << 18, 1 << 20, 0, read_twice), "as long lines");
  // Another clock's name: every expression and switch follows it.
  for (std::size_t stored : {default_stored_line_max, std::size_t{0}}) {
    RunSetup s{true, 1 << 18, 1 << 20, stored, bounds, true, ClockText("T", "")};
    s.read_twice = read_twice;
    EXPECT_EQ(run_texts(3, a, b, s).output, with_clock(r.output, "T"))
        << a << "---\n" << b << "clock T, stored up to " << stored;
  }
  for (std::size_t buffer : {3, 8, 64})
    for (std::size_t chunk : {1, 5}) {
      const std::size_t stored = default_stored_line_max;
      same(morph_with(0, a, b, bounds, buffer, chunk, stored, read_twice), "small buffers");
      same(morph_with(3, a, b, bounds, buffer, chunk, stored, read_twice),
           "small buffers, with workers");
    }
  return r;
}

std::string mismatch(const char* line1, int count1, const char* line2, int count2) {
  return std::string("Different number of tokens in (next significant) line...\n ") + line1 +
         "\n has " + std::to_string(count1) + " tokens..\n " + line2 + "\n has " +
         std::to_string(count2) + " tokens..\n";
}

std::string glide(int a, int b) {
  return " (" + std::to_string(a) + ".000000+(" + std::to_string(b) + ".000000-" +
         std::to_string(a) + ".000000)*clock) ";
}

const std::string removed_if = "#if (clock < 0.5)\n", added_if = "#if (clock >= 0.5)\n";

// The notes of scenes that cannot be read twice (pipes), once a pair might
// hold a number that counts.
const std::string read_once =
    "scenetween: a.pov: not a file, which is read once: the names that count (array sizes and "
    "indices, #switch values, #if flags, seed()) and mesh2's index lists are not looked for in "
    "it, and may glide\n"
    "scenetween: b.pov: not a file, which is read once: the names that count (array sizes and "
    "indices, #switch values, #if flags, seed()) and mesh2's index lists are not looked for in "
    "it, and may glide\n";

// After a pair whose token counts differ, lines added, removed and split:
// the rest is aligned, so what follows glides, and the console says no
// more than where the comparison ended. ("-": notes not checked, where the
// walk's own note on a pair stands.)
TEST(Align, Morph) {
  const std::string end = "#end\n", other = "#else\n";
  const std::string sphere = "sphere { <0, 0, 0>, 1\n  pigment { rgb 1 }\n}\n";
  const std::string sphere_added = added_if + "sphere { <0, 0, 0>, 1\n" + end + added_if +
                                   "  pigment { rgb 1 }\n" + end + added_if + "}\n" + end;
  const std::string b_c_d = std::string("b") + glide(2, 3) + std::string("\nc") + glide(3, 4) + std::string("\nd") + glide(4, 5) + "\n";
  const struct {
    std::string a, b, output, console, notes;
  } cases[] = {
      // a colour map's entry that opens its line glides: the last lines
      // show that no list's count stands before it; a number after a
      // line that ends in array's '[' is its size, and switches
      {"x 1\ncolor_map {\n  [0.0 rgb 0]\n}\n", "x 1 2\ncolor_map {\n  [0.2 rgb 0]\n}\n",
       removed_if + "x 1\n" + other + "x 1 2\n" + end + "color_map {\n[ (0.000000+(0.200000-0.000000)*clock) rgb 0]\n}\n",
       mismatch("x 1", 2, "x 1 2", 3), "scenetween: a.pov:1: b.pov:1: 1 line switches at clock 0.5\n"},
      {"x 1\n#declare A = array[\n2] { 1, 2 }\n", "x 1 2\n#declare A = array[\n3] { 1, 3 }\n",
       removed_if + "x 1\n" + other + "x 1 2\n" + end + removed_if +
           "#declare A = array[\n2] { 1, 2 }\n" + other + "#declare A = array[\n3] { 1, 3 }\n" + end,
       mismatch("x 1", 2, "x 1 2", 3), "-"},
      // a line without tokens of the end scene where the start's stands in
      // a string is text of that string: where the start's lines stand, it
      // is not written (here an #if left open keeps every stretch from
      // switching)
      {"x 1\n#if (1)\na \"p\n,1\n, 6\nq\" 2\ny 1\n", "x 1 2\n#if (1)\n,1\n\n, 6\ny 1\n",
       removed_if + "x 1\n" + other + "x 1 2\n" + end + "#if (1)\na \"p\n,1\n, 6\nq\" 2\ny 1\n",
       mismatch("x 1", 2, "x 1 2", 3), "-"},
      // one line added, one removed, one replaced by a line of another count
      {"a 1\nb 2\nc 3\nd 4\n", "a 1\nx 1 2\nb 3\nc 4\nd 5\n",
       "a 1\n" + added_if + "x 1 2\n" + end + b_c_d, mismatch("b 2", 2, "x 1 2", 3),
       "scenetween: a.pov:2: b.pov:2: 1 line added\n"},
      {"a 1\nx 1 2\nb 2\nc 3\nd 4\n", "a 1\nb 3\nc 4\nd 5\n",
       "a 1\n" + removed_if + "x 1 2\n" + end + b_c_d, mismatch("x 1 2", 3, "b 3", 2),
       "scenetween: a.pov:2: b.pov:2: 1 line removed\n"},
      {"a 1\nb 2\nc 3\nd 4\ne 5\n", "a 1\nb 2 9\nc 4\nd 5\ne 6\n",
       "a 1\n" + removed_if + "b 2\n" + other + "b 2 9\n" + end + std::string("c") + glide(3, 4) + "\nd" +
           glide(4, 5) + std::string("\ne") + glide(5, 6) + "\n",
       mismatch("b 2", 2, "b 2 9", 3),
       "scenetween: a.pov:2: b.pov:2: 1 line switches at clock 0.5\n"},
      // a line split in two, two joined
      {"sphere { <0, 1, 2>, 0.5 }\nbox { 1, 2 }\nc 1\n",
       "sphere { <0, 1, 2>,\n  0.5 }\nbox { 1, 3 }\nc 1\n",
       removed_if + "sphere { <0, 1, 2>, 0.5 }\n" + other + "sphere { <0, 1, 2>,\n" + end +
           added_if + "  0.5 }\n" + end + std::string("box{1,") + glide(2, 3) + "}\nc 1\n",
       mismatch("sphere { <0, 1, 2>, 0.5 }", 12, "sphere { <0, 1, 2>,", 10),
       "scenetween: a.pov:1: b.pov:1-2: 1 line added, 1 line switches at clock 0.5\n"},
      {"sphere { <0, 1, 2>,\n  0.5 }\nbox { 1, 2 }\nc 1\n",
       "sphere { <0, 1, 2>, 0.5 }\nbox { 1, 3 }\nc 1\n",
       removed_if + "sphere { <0, 1, 2>,\n" + other + "sphere { <0, 1, 2>, 0.5 }\n" + end +
           removed_if + "  0.5 }\n" + end + std::string("box{1,") + glide(2, 3) + "}\nc 1\n",
       mismatch("sphere { <0, 1, 2>,", 10, "sphere { <0, 1, 2>, 0.5 }", 12),
       "scenetween: a.pov:1-2: b.pov:1: 1 line removed, 1 line switches at clock 0.5\n"},
      // an object added over several lines, one removed
      {"a 1\nb 2\nc 3\nd 4\n", "a 1\n" + sphere + "b 3\nc 4\nd 5\n", "a 1\n" + sphere_added + b_c_d,
       mismatch("b 2", 2, "sphere { <0, 0, 0>, 1", 11),
       "scenetween: a.pov:2: b.pov:2-4: 3 lines added\n"},
      {"a 1\n" + sphere + "b 2\nc 3\nd 4\n", "a 1\nb 3\nc 4\nd 5\n",
       "a 1\n" + removed_if + "sphere { <0, 0, 0>, 1\n" + end + removed_if +
           "  pigment { rgb 1 }\n" + end + removed_if + "}\n" + end + b_c_d,
       mismatch("sphere { <0, 0, 0>, 1", 11, "b 3", 2),
       "scenetween: a.pov:2-4: b.pov:2: 3 lines removed\n"},
      // a copy inserted before its original: the original stays paired with itself
      {"a 1\n" + sphere + "b 2\nc 3\nd 4\n",
       "a 1 2\nsphere { <2, 0, 0>, 1\n  pigment { rgb 1 }\n}\n" + sphere + "b 3\nc 4\nd 5\n",
       removed_if + "a 1\n" + other + "a 1 2\n" + end + added_if + "sphere { <2, 0, 0>, 1\n" +
           end + added_if + "  pigment { rgb 1 }\n" + end + added_if + "}\n" + end + sphere +
           b_c_d,
       mismatch("a 1", 2, "a 1 2", 3),
       "scenetween: a.pov:1: b.pov:1: 1 line switches at clock 0.5\n"
       "scenetween: a.pov:2: b.pov:2-4: 3 lines added\n"},
      // a block added whole: a macro, a loop
      {"a 1\nsphere { 0, 1 }\nb 2\nc 3\n",
       "a 1\n#macro M(X)\n  sphere { X, 1 }\n#end\nsphere { 0, 1 }\nb 3\nc 4\n",
       "a 1\n" + added_if + "#macro M(X)\n  sphere { X, 1 }\n#end\n" + end + "sphere { 0, 1 }\nb" +
           glide(2, 3) + std::string("\nc") + glide(3, 4) + "\n",
       mismatch("sphere { 0, 1 }", 6, "#macro M(X)", 5),
       "scenetween: a.pov:2: b.pov:2-4: 3 lines added, as one switch\n"},
      {"a 1\nb 2\n", "a 1\n#declare I = 0;\n#while (I < 3)\n  sphere { I, 1 }\n  #declare I = I + 1;\n#end\nb 3\n",
       "a 1\n" + added_if +
           "#declare I = 0;\n#while (I < 3)\n  sphere { I, 1 }\n  #declare I = I + 1;\n#end\n" + end +
           std::string("b") + glide(2, 3) + "\n",
       "Parse Warning: NULL found @ 14=59\n" + mismatch("b 2", 2, "#declare I = 0;", 5),
       "scenetween: a.pov:2: b.pov:2-6: 5 lines added, as one switch\n"},
      // inside an array initializer and a macro call's brackets: the
      // stretch from where both scenes take a directive again switches
      {"a 1\n#declare A = array[2] {\n  <1, 2, 3>,\n  <4, 5, 6>\n}\nx 1\n",
       "a 1 2\n#declare A = array[3] {\n  <1, 2, 3>,\n  <0, 0, 0>,\n  <4, 5, 6>\n}\nx 2\n",
       removed_if + "a 1\n" + other + "a 1 2\n" + end + removed_if +
           "#declare A = array[2] {\n  <1, 2, 3>,\n  <4, 5, 6>\n}\n" + other +
           "#declare A = array[3] {\n  <1, 2, 3>,\n  <0, 0, 0>,\n  <4, 5, 6>\n}\n" + end + "x" +
           glide(1, 2) + "\n",
       mismatch("a 1", 2, "a 1 2", 3),
       "scenetween: a.pov:1: b.pov:1: 1 line switches at clock 0.5\n"
       "scenetween: a.pov:2-5: b.pov:2-6: 1 line added, 1 line replaced; no directive can stand "
       "there, so the stretch around it switches whole at clock 0.5\n"},
      {"a 1\nF(1,\n  2,\n  3)\nb 2\n", "a 1 2\nF(1,\n  2,\n  4, 5,\n  3)\nb 3\n",
       removed_if + "a 1\n" + other + "a 1 2\n" + end + removed_if + "F(1,\n  2,\n  3)\n" + other +
           "F(1,\n  2,\n  4, 5,\n  3)\n" + end + std::string("b") + glide(2, 3) + "\n",
       mismatch("a 1", 2, "a 1 2", 3),
       "scenetween: a.pov:1: b.pov:1: 1 line switches at clock 0.5\n"
       "scenetween: a.pov:2-4: b.pov:2-5: 1 line added; no directive can stand there, so the "
       "stretch around it switches whole at clock 0.5\n"},
      // where the counts differ inside an initializer, the rest begins
      // where both scenes were last free: the whole declaration switches
      {"#declare A = array[2] {\n  <1, 2>,\n  <3, 4>\n}\nx 1\n",
       "#declare A = array[2] {\n  <1, 2>,\n  <5, 6, 7>\n}\nx 2\n",
       std::string("#if (clock < 0.5)\n#declare A = array[2] {\n  <1, 2>,\n  <3, 4>\n}\n#else\n"
                   "#declare A = array[2] {\n  <1, 2>,\n  <5, 6, 7>\n}\n#end\nx") +
           glide(1, 2) + "\n",
       mismatch("  <3, 4>", 5, "  <5, 6, 7>", 7),
       "scenetween: a.pov:1-4: b.pov:1-4: 1 line replaced; no directive can stand there, so the "
       "stretch around it switches whole at clock 0.5\n"},
      // an input that ends inside a gap
      {"a 1\nb 2\nc 3\n", "a 1\nx 1 2\n",
       "a 1\n" + removed_if + "b 2\n" + other + "x 1 2\n" + end + removed_if + "c 3\n" + end,
       mismatch("b 2", 2, "x 1 2", 3),
       "scenetween: a.pov:2-3: b.pov:2: 1 line removed, 1 line switches at clock 0.5\n"},
      {"a 1\nb 2\n", "a 1 2\nb 3\nc 4", removed_if + "a 1\n" + other + "a 1 2\n" + end + "b" +
                                            glide(2, 3) + "\n" + added_if + "c 4\n" + end,
       mismatch("a 1", 2, "a 1 2", 3),
       "scenetween: a.pov:1: b.pov:1: 1 line switches at clock 0.5\n"
       "scenetween: a.pov:3: b.pov:3: 1 line added\n"},
      // CR LF, and no line feed at the end, on either side
      {"a 1\r\nb 2\r\nc 3\r\nd 4", "a 1\nx 1 2\nb 3\nc 4\nd 5\n",
       "a 1\n" + added_if + "x 1 2\n" + end + b_c_d, mismatch("b 2", 2, "x 1 2", 3),
       "scenetween: a.pov:2: b.pov:2: 1 line added\n"},
      {"a 1\nb 2\nc 3\nd 4\n", "a 1\r\nx 1 2\r\nb 3\r\nc 4\r\nd 5",
       "a 1\n" + added_if + "x 1 2\n" + end + b_c_d, mismatch("b 2", 2, "x 1 2", 3),
       "scenetween: a.pov:2: b.pov:2: 1 line added\n"},
      // lines without tokens switch with nothing: the end scene's stand
      {"a 1\nb 2\nc 3\nd 4\n", "a 1 2\n// new\nb 3\n\n// c\nc 4\nd 5\n",
       removed_if + "a 1\n" + other + "a 1 2\n" + end + std::string("// new\nb") + glide(2, 3) + "\n\n// c\nc" +
           glide(3, 4) + std::string("\nd") + glide(4, 5) + "\n",
       mismatch("a 1", 2, "a 1 2", 3),
       "scenetween: a.pov:1: b.pov:1-2: 1 line switches at clock 0.5\n"},
      // nothing more on the console: no warnings, no numbers
      {"a 1\nb+1\n", "a 1 2\nb+2\n",
       removed_if + "a 1\n" + other + "a 1 2\n" + end + std::string("b+") + glide(1, 2) + "\n",
       mismatch("a 1", 2, "a 1 2", 3),
       "scenetween: a.pov:1: b.pov:1: 1 line switches at clock 0.5\n"},
      // a word that differs in a matched pair switches as in the walk, and
      // the walk's note on it stands in order with those of the gaps
      {"a 1\ncolor Gray20 2\nb 2\nc 3\nd 4\n", "a 1 2\ncolor Gray80 3\nb 3\nx 1 2\nc 4\nd 5\n",
       removed_if + "a 1\n" + other + "a 1 2\n" + end + removed_if + "color Gray20 2\n" + other +
           "color Gray80 3\n" + end + std::string("b") + glide(2, 3) + "\n" + added_if + "x 1 2\n" + end +
           "c" + glide(3, 4) + "\nd" + glide(4, 5) + "\n",
       mismatch("a 1", 2, "a 1 2", 3), "-"},
  };
  for (const auto& c : cases) {
    Result r = morph(c.a, c.b);
    EXPECT_EQ(r.output, c.output) << c.a << "---\n" << c.b;
    EXPECT_EQ(r.console, c.console) << c.a << "---\n" << c.b;
    if (c.notes != "-") {
      EXPECT_EQ(r.notes, c.notes) << c.a << "---\n" << c.b;
    }
  }
}

// Where no alignment is found within the bounds: the next lines are
// paired line against line, then the search starts again.
TEST(Align, MorphPastTheBounds) {
  const std::string end = "#end\n";
  auto sw = [&](const std::string& a, const std::string& b) {
    return removed_if + a + "#else\n" + b + end;
  };
  AlignBounds small;
  small.edits = 2;
  small.unaligned_lines = 2;
  const std::string a = "x 1\np\nq\nr\ns\n", b = "x 1 2\nt\nu\nv\nw\n";
  const std::string all = sw("x 1\n", "x 1 2\n") + sw("p\n", "t\n") + sw("q\n", "u\n") +
                          sw("r\n", "v\n") + sw("s\n", "w\n");
  Result r = morph(a, b, small);
  EXPECT_EQ(r.output, all);
  EXPECT_EQ(r.console, mismatch("x 1", 2, "x 1 2", 3));
  const std::string unaligned =
      ": no alignment within 2 lines added or removed and a window of 8192 lines: the next 2 "
      "of each are paired in order\n";
  EXPECT_EQ(r.notes, "scenetween: a.pov:1: b.pov:1" + unaligned + "scenetween: a.pov:3: b.pov:3" +
                         unaligned + "scenetween: a.pov:5: b.pov:5: 1 line switches at clock 0.5\n");
  // Within the bounds, one gap of all of them.
  r = morph(a, b);
  EXPECT_EQ(r.output, all);
  EXPECT_EQ(r.notes, "scenetween: a.pov:1-5: b.pov:1-5: 5 lines switch at clock 0.5\n");
  // Past the default bounds: 400 lines would be added and removed.
  std::string long_a = "x 1\n", long_b = "x 1 2\n", switched = sw("x 1\n", "x 1 2\n");
  for (int i = 0; i < 200; ++i) {
    std::string n = std::to_string(i);
    long_a += "p" + n + "\n";
    long_b += "t" + n + "\n";
    switched += sw("p" + n + "\n", "t" + n + "\n");
  }
  r = morph_with(3, long_a, long_b, {});
  EXPECT_EQ(r.output, switched);
  EXPECT_EQ(r.notes, "scenetween: a.pov:1: b.pov:1: no alignment within 256 lines added or "
                     "removed and a window of 8192 lines: the next 256 of each are paired in "
                     "order\n");
}

// A stretch where no directive may stand switches whole while it is no
// longer than the window: here the five lines of an array's declaration,
// switched with a window of five lines and kept with one of four.
TEST(Align, StretchAsLongAsTheWindowSwitches) {
  const std::string a = "x 1\n#declare A = array[3] {\n Red,\n Blue,\n Green\n}\nsphere{0,1}\n";
  const std::string b = "x 1 2\n#declare A = array[3] {\n Red,\n Gray,\n Green\n}\nsphere{0,1}\n";
  const std::string start = "#declare A = array[3] {\n Red,\n Blue,\n Green\n}\n";
  const std::string first = removed_if + "x 1\n#else\nx 1 2\n#end\n";
  const std::string unaligned = ": no alignment within 256 lines added or removed and a window of ";
  AlignBounds bounds;
  bounds.window_lines = 5;
  Result r = morph(a, b, bounds);
  EXPECT_EQ(r.output, first + removed_if + start + "#else\n#declare A = array[3] {\n Red,\n "
                      "Gray,\n Green\n}\n#end\nsphere{0,1}\n");
  EXPECT_EQ(r.notes, "scenetween: a.pov:1: b.pov:1" + unaligned +
                         "5 lines: the next 256 of each are paired in order\n"
                         "scenetween: a.pov:2-6: b.pov:2-6: 1 line replaced; no directive can "
                         "stand there, so the stretch around it switches whole at clock 0.5\n");
  // One line more than the window: the stretch goes on past it, both
  // scenes' lines read again; where they cannot be, the start's stand.
  bounds.window_lines = 4;
  r = morph(a, b, bounds);
  EXPECT_EQ(r.output, first + removed_if + start + "#else\n#declare A = array[3] {\n Red,\n "
                      "Gray,\n Green\n}\n#end\nsphere{0,1}\n");
  EXPECT_EQ(r.notes, "scenetween: a.pov:1: b.pov:1" + unaligned +
                         "4 lines: the next 256 of each are paired in order\n"
                         "scenetween: a.pov:2-6: b.pov:2-6: 1 line replaced; no directive can "
                         "stand there, and the stretch around it is longer than the window: it "
                         "switches whole at clock 0.5, both scenes' lines read again\n");
  r = morph(a, b, bounds, false);
  EXPECT_EQ(r.output, first + start + "sphere{0,1}\n");
  EXPECT_EQ(r.notes, read_once + "scenetween: a.pov:1: b.pov:1" + unaligned +
                         "4 lines: the next 256 of each are paired in order\n"
                         "scenetween: a.pov:4: b.pov:4: 1 line replaced; no directive can stand "
                         "there, and no stretch around it within the window: the start scene's "
                         "lines stand\n");
}

// Scenes of many batches for the workers, all in the aligned rest, with
// stretches where most lines differ and where few do, gaps and notes among
// them: the same output, console and notes as in one thread.
TEST(Align, WorkersKeepTheOrderOfTheRest) {
  std::string a = "x 1\n", b = "x 1 2\n";
  for (int i = 0; i < 60000; ++i) {
    std::string n = std::to_string(i % 97);
    bool few = i / 15000 % 2;
    switch (few ? i % 100 : i % 5) {
      case 0: a += "v <1," + n + ",-2.5>,\n"; b += "v <1," + n + ",-3.25>,\n"; break;
      case 1: a += "// only here\n"; break;
      case 2: a += "t \"x\" a+b 1\n"; b += "t \"x\" a+b 2\n"; break;
      case 3: a += "c Gray20\n"; b += "c Gray80\n"; break;  // a matched pair that switches
      default: a += "v <" + n + ",0,0>,\n"; b += "v <" + n + ",0,0>,\n";
    }
    if (i % 7919 == 100) b += "sphere { <" + n + ", 0, 0>, 1 }\n";  // added
    if (i % 6007 == 200) a += "box { " + n + ", 1 }\n";            // removed
  }
  Result r = morph_with(0, a, b, {});
  EXPECT_NE(r.notes.find("1 line added"), std::string::npos);
  EXPECT_NE(r.notes.find("1 line removed"), std::string::npos);
  for (unsigned workers : {1, 2, 5}) {
    Result w = morph_with(workers, a, b, {}, 1 << 12, 1000);
    EXPECT_TRUE(w.output == r.output) << workers << " workers";
    EXPECT_EQ(w.console, r.console) << workers << " workers";
    EXPECT_EQ(w.notes, r.notes) << workers << " workers";
  }
}

}  // namespace
}  // namespace scenetween

namespace scenetween {
namespace {

// Past the window an array whose size differs switches whole, both
// scenes' lines read again; where they cannot be (a pipe), its size stands
// with the start's lines of its list, to the array's end.
TEST(Align, ArraySizePastTheWindow) {
  AlignBounds small;
  small.window_lines = 8;
  const std::string stand =
      "scenetween: a.pov:1: b.pov:1: no directive can stand inside an array, and no stretch "
      "around it within the window: from here to the array's end the start scene's lines stand\n";
  const std::string unaligned =
      "scenetween: a.pov:6: b.pov:6: no alignment within 256 lines added or removed and a window "
      "of 8 lines: the next 256 of each are paired in order\n";
  const std::string read_again =
      "no directive can stand there, and the stretch around it is longer than the window: it "
      "switches whole at clock 0.5, both scenes' lines read again\n";
  const std::string sa = "sphere { <1, 2, 3>, 1 }\n", sb = "sphere { <1, 2, 4>, 1 }\n";
  const std::string glides = "sphere{<1,2," + glide(3, 4) + ">,1}\n";
  const std::string added = "#if (clock >= 0.5)\n" + sb + "#end\n";
  // The size on the line of the word array, and on a line of its own.
  const struct {
    std::string open;
    bool sphere_in_stretch;  // paired in order with the end's last item
    std::string stretch_note, kept, kept_notes;
  } cases[] = {
      {"#declare A = array[", false,
       "scenetween: a.pov:1-18: b.pov:1-19: 1 line added, 1 line replaced; " + read_again, glides,
       stand},
      {"#declare A = array[\n", true,
       unaligned + "scenetween: a.pov:1-20: b.pov:1-20: 4 lines replaced; " + read_again,
       removed_if + sa + "#end\n" + added, unaligned + stand},
  };
  for (const auto& c : cases) {
    std::string a = c.open + "16] {\n", b = c.open + "18] {\n";
    for (int i = 0; i < 16; ++i) {
      std::string n = std::to_string(i);
      a += "<" + n + ",0,0>,\n";
      b += "<" + n + ",0,0>,\n";
      if (i == 2) b += "<1,1,1>, <2,2,2>,\n";
    }
    a += "}\n";
    b += "}\n";
    const std::string console =
        "16.000000 -> 18.000000 ..\n" + mismatch("<3,0,0>,", 8, "<1,1,1>, <2,2,2>,", 16);
    // Read again, the array switches whole, its size with it.
    Result r = morph(a + sa, b + sb, small);
    EXPECT_EQ(r.output, c.sphere_in_stretch
                            ? removed_if + a + sa + "#else\n" + b + "#end\n" + added
                            : removed_if + a + "#else\n" + b + "#end\n" + glides)
        << c.open;
    EXPECT_EQ(r.console, console) << c.open;
    EXPECT_EQ(r.notes, c.stretch_note) << c.open;
    // Not, the start's size and items stand to the array's end: sixteen
    // items at every clock, no item gliding into its neighbour's place;
    // where the rest is paired in order past it, the start's lines after
    // the array go as removed lines, so that each clock has each line once.
    r = morph(a + sa, b + sb, small, false);
    EXPECT_EQ(r.output, a + c.kept) << c.open;
    EXPECT_EQ(r.console, console) << c.open;
    EXPECT_EQ(r.notes, read_once + c.kept_notes) << c.open;
  }
}

}  // namespace
}  // namespace scenetween

#include "scene/list_counts.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "scene/line_reader.hpp"

namespace scenetween {
namespace {

struct Tokens {
  std::vector<Token> list;
  std::vector<std::size_t> at;  // of each token in its line
};

Tokens tokens_of(std::string_view line) {
  Tokens t;
  TokenCursor cursor(line);
  for (Token k; cursor.next(k);) {
    t.list.push_back(k);
    t.at.push_back(static_cast<std::size_t>(k.text.data() - line.data()));
  }
  return t;
}

// Whether the Number at p of line is a count, the text before being lines.
bool count_at(std::string_view line, std::size_t p, std::string_view before) {
  Tokens t = tokens_of(line);
  const Token* tokens = t.list.data();
  ListContext c;
  c.before[0] = before;
  return is_list_count(tokens, p, c);
}

TEST(ListCounts, TheNumberAfterTheWords) {
  static const struct {
    std::string before, line;
    std::size_t p;  // the Number's token
    bool count;
  } cases[] = {
      {"", "lathe { linear_spline 4,", 3, true},
      {"", "lathe { 4,", 2, true},
      {"", "sor { 4, <0,1>", 2, true},
      {"", "sor { 4, <0,1>", 5, false},
      {"", "polygon{5,", 2, true},
      {"", "sphere_sweep { b_spline cubic_spline 4", 4, true},
      {"", "sphere_sweep { b_spline b_spline b_spline cubic_spline 4", 6, false},  // too many
      {"", "prism { linear_sweep linear_spline 0, 1, 4,", 8, true},
      {"", "prism { linear_sweep linear_spline 0, 1, 4,", 6, false},
      {"", "prism { 0, H*2+1, 4,", 10, true},
      {"", "prism { 0, H*2+1+H, 4,", 12, true},  // a height of more than five tokens
      // heights of any expression, commas within its brackets
      {"", "prism { linear_sweep linear_spline 0, max(A,B), 4,", 13, true},
      {"", "prism { 0, f(g(1, 2), (3)), 4,", 17, true},
      {"", "prism { 0, max(A,B)), 4,", 11, false},
      {"", "prism { 0, (max(A,B), 4,", 11, false},
      {"", "foo(0, 1, 4,", 6, false},
      // comments before the count and among its words, nested too
      {"", "polygon { /* n */ 4,", 7, true},
      {"", "polygon /* a */ { /* b /* c */ d */ 4,", 18, true},
      {"", "prism { 0, /* h */ 1, /* n */ 4,", 16, true},
      {"", "translate /* n */ 4,", 6, false},
      {"", "n */ 4,", 3, false},
      {"polygon { /* the\n", "count */ 4,", 3, true},
      {"polygon { /* the\n", "count */ /* and */ 4,", 8, true},
      {"polygon {\n", "/* n */ 4,", 5, true},
      {"", "sor {{ 4,", 2, false},
      {"", "prism { 0, 1, 2, 4,", 8, false},
      {"", "prism { linear_spline 4,", 3, false},  // a prism's count comes after its heights
      {"", "polygon { linear_spline 4,", 3, false},
      {"", "vertex_vectors { 3, <0,0,0>", 2, true},
      {"", "texture_list { 2, texture { T }", 2, true},
      {"", "uv_indices { 1", 2, true},
      {"", "cylinder { 0, y, 1 }", 6, false},
      {"", "blob { 4,", 2, false},
      {"", "4,", 0, false},
      // the keyword on lines before
      {"vertex_vectors {\n", "  3,", 0, true},
      {"vertex_vectors\n{\n// a comment\n\n", "  3,", 0, true},
      {"prism {\n  linear_sweep\n  0,\n", "  1, 4,", 2, true},
      {"prism {\n  linear_sweep\n  0,\n", "  1, 4,", 0, false},
      {"sor { // open\n", "4,", 0, true},
      {"#declare N = 4;\nsor { N,\n", "<0,1>", 2, false},
      {"x 1\n", "3,", 0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(count_at(c.line, c.p, c.before), c.count) << c.before << c.line << " @" << c.p;
}

// An array's size, on the line of its word or on a later line, before the
// initializer's '{'.
TEST(ListCounts, ArraySizes) {
  Blocks named;
  named.array = Blocks::named;
  named.depth = 1;
  Blocks after_word = named;
  after_word.depth = 0;
  static const struct {
    bool named, after_word;  // the blocks before the line
    std::string line;
    bool sizes;
  } cases[] = {
      {false, false, "#declare A = array[2] {", true},
      {false, false, "#declare A = array [2][3] {", true},
      {false, false, "#declare A = array\t[2]", true},
      {false, false, "#declare Array = 2;", false},
      {false, false, "#declare my_array[2] = 1;", false},
      {false, false, "2] {", false},
      {true, false, "2] {", true},
      {false, true, "[2] {", true},
  };
  for (const auto& c : cases) {
    const Blocks& before = c.named ? named : c.after_word ? after_word : Blocks{};
    EXPECT_EQ(sizes_array(before, c.line), c.sizes) << c.line;
  }
}

// The quick tests on bytes must never say no where the walk, with any text
// before, may find a count: random lines of the words that matter.
TEST(ListCounts, QuickTestsMissNoCount) {
  static const char* words[] = {"lathe",
                                "sor",
                                "prism",
                                "vertex_vectors",
                                "linear_spline",
                                "conic_sweep",
                                "{",
                                "}",
                                ",",
                                "<",
                                ">",
                                "1",
                                "-2.5",
                                "H",
                                "+",
                                "*",
                                "(",
                                ")",
                                "x",
                                "=",
                                " ",
                                " ",
                                "\t",
                                "/"};
  std::mt19937 rng(7);
  std::size_t counts = 0, look_backs = 0;
  for (int n = 0; n < 40000; ++n) {
    std::string line;
    for (int k = 0, len = 1 + static_cast<int>(rng() % 9); k < len; ++k) {
      line += words[rng() % std::size(words)];
      if (rng() % 2) line += ' ';
    }
    line += '\n';
    Tokens t = tokens_of(line);
    const Token* tokens = t.list.data();
    for (std::size_t p = 0; p < t.list.size(); ++p) {
      if (t.list[p].cls != Number) continue;
      ListContext unknown;  // a count wherever the text before could make one
      unknown.unknown = true;
      bool may = is_list_count(tokens, p, unknown);
      if (!may) continue;
      // A "*/" that no "/*" before it opens: the line starts inside a
      // comment, which its blocks tell (the quick path takes no '*').
      std::size_t closes = line.find("*/"), opens = line.find("/*");
      if (closes < t.at[p] && (opens == line.npos || opens > closes)) continue;
      ++counts;
      EXPECT_TRUE(may_hold_list_count(line)) << line;
      EXPECT_TRUE(may_be_list_count(line, t.at[p])) << line << " @" << p;
      if (!is_list_count(tokens, p, ListContext{})) {  // only the text before tells
        ++look_backs;
        EXPECT_TRUE(count_may_look_back(line)) << line << " @" << p;
      }
    }
  }
  EXPECT_GT(counts, 100u);  // the lines reach the rule
  EXPECT_GT(look_backs, 100u);
}

// The quick test finds a '{' or a '[' wherever it stands, in lines of
// every length (the vector looks and the short line's loop), and says no
// for a line of numbers without them.
TEST(ListCounts, QuickTestFindsBrackets) {
  for (std::size_t n = 2; n <= 70; ++n) {
    std::string plain(n, '1');
    plain.front() = '<';
    plain.back() = '\n';
    EXPECT_FALSE(may_hold_list_count(plain)) << plain;
    for (char bracket : {'{', '['})
      for (std::size_t at = 1; at + 1 < n; ++at) {
        std::string line = plain;
        line[at] = bracket;
        EXPECT_TRUE(may_hold_list_count(line)) << line;
      }
  }
}

// The text before a line, as the reader gives it: whole lines within the
// last text_before_max bytes, the same for every size of buffer and read.
TEST(ListCounts, TextBeforeALine) {
  const std::size_t most = SceneInput::text_before_max;
  std::string text = "a\nbb\n\nccc 1\n" + std::string(most - 3, 'd') + "\n" + "e\n" +
                     std::string(3 * most, 'f') + "\n" + "g\n" + std::string(most + 1, 'h') + "\n" +
                     "i\n" + "j";
  // Where each line starts, and what stands before it.
  std::vector<std::string> expected;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t from = start > most ? start - most : 0;
    std::string before = text.substr(from, start - from);
    if (from > 0) {
      std::size_t nl = before.find('\n');
      before = nl == std::string::npos ? "" : before.substr(nl + 1);
    }
    expected.push_back(before);
    std::size_t nl = text.find('\n', start);
    start = nl == std::string::npos ? text.size() : nl + 1;
  }
  for (std::size_t buffer : {2, 3, 7, 64, 1000, 1 << 16})
    for (std::size_t chunk : {1, 5, 1 << 20})
      for (bool ahead : {false, true}) {
        StringSource source(text, chunk);
        SceneInput in(source, buffer);
        if (ahead) in.read_in_background();
        SceneLine line;
        for (std::size_t i = 0; i < expected.size(); ++i) {
          read_scene_line(in, line);
          EXPECT_EQ(in.text_before(), expected[i])
              << "line " << i << " buffer " << buffer << " chunk " << chunk;
        }
      }
}

}  // namespace
}  // namespace scenetween

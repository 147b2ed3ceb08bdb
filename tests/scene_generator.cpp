// A scene is a list of blocks, each drawn from a few numbers, items and
// words; edits change those and the list, so that each scene stays one
// POV-Ray reads: a name is declared before it is used, a sor's points rise,
// a count says how many items follow. Lines are split and joined on the
// finished text, at a token boundary outside strings and comments.
#include "tests/scene_generator.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace scenetween::testing {
namespace {

// splitmix64: the same numbers everywhere, unlike the standard
// distributions.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  // The state steps by an odd constant and wraps in unsigned arithmetic, and the shifts and
  // multiplications then mix a copy of it. A scene depends on how many draws came before, so
  // adding, removing or reordering a call changes what later code makes from the same seed.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // n must be above zero: 0 would divide by zero, and a negative n becomes a huge unsigned
  // divisor. Callers that draw an index therefore check for an empty range first or know that it
  // has entries.
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  // Uses one draw whatever the percentage: 30 is true for the draws 0 to 29.
  bool chance(int percent) { return below(100) < percent; }
  // lo..hi in steps of a thousandth
  double real(double lo, double hi) {
    // The 1001 possible draws include both ends. The step is a thousandth of the range, and the
    // outer rounding then puts the value on three decimals, which num can print without loss:
    // real(0.2, 0.6) with a draw of 500 gives 0.4.
    return std::round((lo + (hi - lo) * below(1001) / 1000.0) * 1000) / 1000;
  }
  template <class T>
  const T& pick(const std::vector<T>& v) {
    // v must not be empty. The result refers into v, so when v is a temporary list the caller has
    // to copy the entry within the same statement.
    return v[static_cast<std::size_t>(below(static_cast<int>(v.size())))];
  }

 private:
  std::uint64_t state_;
};

// Prints at most three decimals and drops what is not needed: 0.500 becomes 0.5 and 2.000 becomes
// 2. The format always writes a decimal point, so stripping zeros stops there and leaves the zeros
// of 100 alone.
std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  // A tiny negative value or a negative zero prints as -0.000 and would otherwise stay as -0.
  if (s == "-0") s = "0";
  return s;
}

// Writes n numbers of v starting at from as a POV-Ray vector, such as <1, 0.5, 0>. The caller
// guarantees that from + n does not exceed the size of v.
std::string vec(const std::vector<double>& v, std::size_t from, std::size_t n) {
  std::string s = "<";
  for (std::size_t i = 0; i < n; ++i) s += (i ? ", " : "") + num(v[from + i]);
  return s + ">";
}

// These names come from colors.inc, which text_of includes ahead of the blocks. The list needs at
// least two different names, since recolour draws until it gets another one.
const std::vector<std::string> colours = {"Red",  "Green",  "Blue",   "Yellow", "Cyan",
                                          "Magenta", "White", "Orange", "Gray50", "Pink"};

enum class Kind {
  camera, light, plane,          // the fixed head
  object,                        // sphere, box, cylinder, cone, torus
  array_use,                     // sphere { A[i], r ... }
  call,                          // M(<x, y, z>)
  declare_number, declare_vector, declare_texture, declare_string, array, macro,
  for_loop, while_loop, if_else, comment, list,
};

// Bits that combine in Block::style. draw and its helpers give them their meaning by kind, so the
// same bit can do different things in two blocks.
enum Style : unsigned {
  join_prev = 1,   // its first line goes on the line before
  // In a macro this bit does more than break a line: it adds a box to the body.
  split = 2,       // object: modifiers on a line of their own; array_use: the
                   // name and its '[' on two lines; array: its size on a line
                   // of its own; list: its count on a line of its own;
                   // string and comment: across two lines
  count_comment = 4,  // list: a /* */ comment before the count
  expression = 8,  // prism: the second height an expression
};

// One element of a scene, kept as data so that edits can change it before any text exists. The
// kind decides which fields count and how nums and items are laid out; make_block fills them in
// the order in which draw reads them, so the two must change together.
struct Block {
  Kind kind = Kind::object;
  std::string name;  // the name it declares
  std::string ref;   // the declared name it uses, or ""
  std::string word;  // object or list type; a string's or a comment's text
  // In a texture, entry i belongs to items[i], so both lists grow and shrink together. The first
  // entry is always a colour name there; only later layers may have "".
  std::vector<std::string> colours;  // a texture's: one a layer ("" for rgbt)
  // For an object the shape's own numbers come first and the rotation is last, whatever the shape.
  // For a prism these are the two heights.
  std::vector<double> nums;
  // The width depends on the use: two numbers for a lathe, sor, polygon or prism, three for a
  // mesh2 or array, four for a sphere_sweep or a texture layer. A texture's item 0 is no layer but
  // holds the phong value alone.
  std::vector<std::vector<double>> items;  // list and array items, texture layers
  std::vector<std::vector<double>> faces;  // mesh2's face indices
  std::size_t free_from = 0;  // nums before it are not nudged
  // SIZE_MAX means that none are commented out. The written count covers just the items before
  // this place, so it still matches what the renderer reads.
  std::size_t commented_from = SIZE_MAX;  // items from here stand in a /* */ comment
  int per_line = 1;  // items a line; 0: all on the block's first line
  unsigned style = 0;
  // Marks a mesh2 or array with thousands of items. Such a block stays at one item a line, and
  // removal comments out its tail instead of erasing one item.
  bool big = false;
};

// The first three blocks are the camera, the light and the plane. Edits that insert, remove, move
// or restyle blocks start at index 3 and rely on this order.
struct Scene {
  std::vector<Block> blocks;
  // One counter serves all prefixes and only goes up, so a name is not used again within a scene.
  // Copies of a scene continue from the same number, so two copies can each give the same name to
  // different things.
  int next_id = 1;
  // Seeds are stored instead of positions because the text is drawn anew from the blocks. The
  // place a seed selects depends on the finished lines, so a later change to a block can move it.
  std::vector<std::uint64_t> splits, joins;  // text edits, each its own seed
};

std::string fresh(Scene& s, const char* prefix) {
  return prefix + std::to_string(s.next_id++);
}

// The kind of block that declares name: its prefix.
char kind_of(const std::string& name) { return name.empty() ? 0 : name[0]; }

// ---- drawing a block as lines

using Lines = std::vector<std::string>;

// A texture reference replaces the pigment, so the block's own colour is then not written.
// References to numbers and vectors do not matter here; draw turns them into modifiers.
std::string appearance(const Block& b) {
  if (kind_of(b.ref) == 'T') return "texture { " + b.ref + " }";
  return "pigment { color " + b.colours[0] + " }";
}

// A sphere_sweep item is a centre and a radius, written as <x, y, z>, r. Other items are a single
// vector of their full width.
std::string item_text(const Block& b, const std::vector<double>& item) {
  if (b.word == "sphere_sweep") return vec(item, 0, 3) + ", " + num(item[3]);
  return vec(item, 0, item.size());
}

// Writes line (a list's head) and the items after it, a comma between
// them, per_line a line (0: on the head's line), those from commented_from
// in a /* */ comment of their own lines, then tail.
void emit_items(Lines& out, std::string line, const Block& b,
                const std::vector<std::vector<double>>& items, std::size_t commented_from,
                const std::string& tail) {
  // list_head's callers work out the count with the same minimum, which keeps the count and the
  // items in step.
  std::size_t active = std::min(items.size(), commented_from);
  auto put = [&](const std::string& text) { line += (line.empty() ? "" : " ") + text; };
  auto end_line = [&] {
    out.push_back(line);
    line.clear();
  };
  // Breaks the line before an item that no longer fits, not after a full one, so the last line
  // stays open for what follows. Neither the last active item nor the very last one gets a comma:
  // with four items and commented_from 1, the first stands bare, then the comment holds two items
  // with commas and one without.
  auto put_items = [&](std::size_t from, std::size_t to) {
    int on_line = 0;
    for (std::size_t i = from; i < to; ++i) {
      if (b.per_line != 0 && on_line == b.per_line) end_line(), on_line = 0;
      put(item_text(b, items[i]) + (i + 1 == active || i + 1 == items.size() ? "" : ","));
      ++on_line;
    }
  };
  if (b.per_line != 0) end_line();
  put_items(0, active);
  if (active < items.size()) {
    end_line();
    line = "/*";
    end_line();
    put_items(active, items.size());
    end_line();
    line = "*/";
  }
  // With wrapped items the tail gets a line of its own; with per_line 0 it follows the last item.
  // The test for an empty line avoids a blank one.
  if (b.per_line != 0 && !line.empty()) end_line();
  put(tail);
  end_line();
}

// The opening words of a list, its count and the comma after it.
std::string list_head(const Block& b, Lines& out, const std::string& head, std::size_t count) {
  std::string c = (b.style & count_comment ? "/* n */ " : "") + std::to_string(count) + ",";
  // With split the head is written at once and only the count is returned, so the caller's next
  // line begins with the count. Otherwise head and count come back as one unfinished line, and out
  // is untouched.
  if (b.style & split) {
    out.push_back(head);
    return c;
  }
  return head + " " + c;
}

void draw_list(const Block& b, Lines& out) {
  std::size_t count = std::min(b.items.size(), b.commented_from);
  const std::string tail = "pigment { color " + b.colours[0] + " } }";
  // A mesh2 has two counted lists, and the style bits apply to both. The faces are passed
  // SIZE_MAX, so commenting out vertices does not hide a face; the vertices that stay must cover
  // the highest index.
  if (b.word == "mesh2") {
    std::string line = list_head(b, out, "mesh2 { vertex_vectors {", count);
    emit_items(out, line, b, b.items, b.commented_from, "}");
    std::string f = list_head(b, out, "face_indices {", b.faces.size());
    emit_items(out, f, b, b.faces, SIZE_MAX, "}");
    out.push_back(tail);
    return;
  }
  std::string head;
  if (b.word == "lathe") head = "lathe { linear_spline";
  if (b.word == "sor") head = "sor {";
  if (b.word == "polygon") head = "polygon {";
  if (b.word == "sphere_sweep") head = "sphere_sweep { linear_spline";
  // The heights stand between the spline words and the count, so the count is not the first number
  // of the list. Heights of -0.2 and 0.5 give "-0.2, 0.5," and with the expression style "-0.2,
  // max(0.5, 0.25),".
  if (b.word == "prism") {
    head = "prism { linear_sweep linear_spline " + num(b.nums[0]) + ", " +
           (b.style & expression ? "max(" + num(b.nums[1]) + ", 0.25)" : num(b.nums[1])) + ",";
  }
  std::string line = list_head(b, out, head, count);
  emit_items(out, line, b, b.items, b.commented_from, tail);
}

// Appends the block's lines to out. Each kind writes at least one line, because text_of may take
// the first one away to join it to the line before.
void draw(const Block& b, Lines& out) {
  const auto& n = b.nums;
  switch (b.kind) {
    case Kind::camera:
      out.push_back("camera { location " + vec(n, 0, 3) + " look_at " + vec(n, 3, 3) + " }");
      break;
    case Kind::light:
      out.push_back("light_source { " + vec(n, 0, 3) + " color " + b.colours[0] + " }");
      break;
    case Kind::plane:
      out.push_back("plane { y, " + num(n[0]) + " pigment { color " + b.colours[0] + " } }");
      break;
    case Kind::object: {
      std::string s = b.word + " { ";
      if (b.word == "sphere") s += vec(n, 0, 3) + ", " + num(n[3]);
      if (b.word == "box") s += vec(n, 0, 3) + ", " + vec(n, 3, 3);
      if (b.word == "cylinder") s += vec(n, 0, 3) + ", " + vec(n, 3, 3) + ", " + num(n[6]);
      if (b.word == "cone")
        s += vec(n, 0, 3) + ", " + num(n[3]) + ", " + vec(n, 4, 3) + ", " + num(n[7]);
      if (b.word == "torus") s += num(n[0]) + ", " + num(n[1]);
      s += " " + appearance(b);
      std::string mods;
      // The prefix of the referenced name tells its type: a number scales the object and a vector
      // moves it. A texture has already been used by appearance.
      if (kind_of(b.ref) == 'N') mods += "scale " + b.ref + " ";
      if (kind_of(b.ref) == 'V') mods += "translate " + b.ref + " ";
      mods += "rotate <0, " + num(n.back()) + ", 0> }";
      if (b.style & split) {
        out.push_back(s);
        out.push_back(mods);
      } else {
        out.push_back(s + " " + mods);
      }
      break;
    }
    case Kind::array_use: {
      std::string rest = "[" + std::to_string(static_cast<int>(n[0])) + "], " + num(n[1]) +
                         " pigment { color " + b.colours[0] + " } }";
      if (b.style & split) {
        out.push_back("sphere { " + b.ref);
        out.push_back(rest);
      } else {
        out.push_back("sphere { " + b.ref + rest);
      }
      break;
    }
    case Kind::call:
      out.push_back(b.ref + "(" + vec(n, 0, 3) + ")");
      break;
    case Kind::declare_number:
      out.push_back("#declare " + b.name + " = " + num(n[0]) + ";");
      break;
    case Kind::declare_vector:
      out.push_back("#declare " + b.name + " = " + vec(n, 0, 3) + ";");
      break;
    case Kind::declare_texture: {
      std::string first = "#declare " + b.name + " = texture { pigment { color " +
                          b.colours[0] + " } finish { phong " + num(b.items[0][0]) + " } }";
      std::vector<std::string> layers;
      // Layers start at item 1. One without a colour name writes its four numbers as rgbt; one
      // with a name uses only the fourth, as its transmit, and the other three stay unseen.
      for (std::size_t i = 1; i < b.items.size(); ++i) {
        const auto& l = b.items[i];
        layers.push_back("texture { pigment { " +
                         (b.colours[i].empty() ? "rgbt " + vec(l, 0, 4)
                                               : "color " + b.colours[i] + " transmit " +
                                                     num(l[3])) +
                         " } }");
      }
      if (b.per_line == 0) {
        for (const auto& l : layers) first += " " + l;
        out.push_back(first);
      } else {
        out.push_back(first);
        for (const auto& l : layers) out.push_back(l);
      }
      break;
    }
    case Kind::declare_string:
      // The word is written twice so that both lines of the string have text. None of the words
      // contains a quote, which would end the string early and mislead open_at.
      if (b.style & split) {
        out.push_back("#declare " + b.name + " = \"" + b.word);
        out.push_back(b.word + "\";");
      } else {
        out.push_back("#declare " + b.name + " = \"" + b.word + "\";");
      }
      break;
    case Kind::array: {
      std::size_t count = std::min(b.items.size(), b.commented_from);
      std::string head = "#declare " + b.name + " = array[";
      std::string line;
      if (b.style & split) {
        out.push_back(head);
        line = std::to_string(count) + "] {";
      } else {
        line = head + std::to_string(count) + "] {";
      }
      emit_items(out, line, b, b.items, b.commented_from, "}");
      break;
    }
    case Kind::macro:
      out.push_back("#macro " + b.name + " (P)");
      out.push_back("sphere { P, " + num(n[0]) + " pigment { color " + b.colours[0] + " } }");
      if (b.style & split)
        out.push_back("box { P - " + num(n[1]) + ", P + " + num(n[1]) + " pigment { color " +
                      b.colours[0] + " } }");
      out.push_back("#end");
      break;
    // The bound is a literal or a declared number, and POV-Ray includes the end value. A bound of
    // 2.3 and a spacing of 0.5 give I = 0, 1 and 2, with spheres at x = -1, -0.5 and 0. With a
    // reference, the first number is not written.
    case Kind::for_loop:
      out.push_back("#for (I, 0, " + (b.ref.empty() ? num(n[0]) : b.ref) + ")");
      out.push_back("sphere { <I*" + num(n[1]) + " - 1, " + num(n[2]) + ", 1>, " + num(n[3]) +
                    " pigment { color " + b.colours[0] + " } }");
      out.push_back("#end");
      break;
    // The body must raise J itself or the loop would not end. A limit of 2.5 runs it for J = 0, 1
    // and 2; the third number is both the width and the height of each box.
    case Kind::while_loop:
      out.push_back("#declare J = 0;");
      out.push_back("#while (J < " + num(n[0]) + ")");
      out.push_back("box { <J*" + num(n[1]) + ", 0, 1>, <J*" + num(n[1]) + " + " + num(n[2]) +
                    ", " + num(n[2]) + ", 1.2> pigment { color " + b.colours[0] + " } }");
      out.push_back("#declare J = J + 1;");
      out.push_back("#end");
      break;
    // Both branches are written, each with its own centre and colour, but the renderer shows one.
    // Numbers 1 to 3 belong to the first sphere and 4 to 6 to the second.
    case Kind::if_else:
      out.push_back("#if (" + (b.ref.empty() ? num(n[0]) : b.ref) + " > 1)");
      out.push_back("sphere { " + vec(n, 1, 3) + ", 0.3 pigment { color " + b.colours[0] + " } }");
      out.push_back("#else");
      out.push_back("sphere { " + vec(n, 4, 3) + ", 0.2 pigment { color " + b.colours[1] + " } }");
      out.push_back("#end");
      break;
    case Kind::comment:
      if (b.style & split) {
        out.push_back("/* " + b.word);
        out.push_back(b.word + " */");
      } else {
        out.push_back("// " + b.word);
      }
      break;
    case Kind::list:
      draw_list(b, out);
      break;
  }
}

// ---- lines split and joined on the finished text

// The places of line where a line break may go: between two tokens,
// outside strings and comments, before any '//'. Where the line begins
// inside a string or a comment (open), none.
std::vector<std::size_t> break_points(const std::string& line, bool open) {
  std::vector<std::size_t> points;
  // The scan below starts as if outside strings and comments, so a line that begins inside one has
  // to be turned away here.
  if (open) return points;
  bool in_string = false, in_comment = false, word = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (in_string) {
      if (c == '"') in_string = false;
      continue;
    }
    if (in_comment) {
      if (c == '*' && i + 1 < line.size() && line[i + 1] == '/') in_comment = false, ++i;
      continue;
    }
    // What follows belongs to the line comment; a break inside it would turn the rest of the
    // comment into code.
    if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') break;
    if (c == '/' && i + 1 < line.size() && line[i + 1] == '*') {
      in_comment = true;
      continue;
    }
    if (c == '"') in_string = true;
    // The place is a single space with text on both sides, so neither part of a split line is
    // empty. word still has its value from before a skipped string or comment, which allows a
    // break after a closing quote but not after a comment that follows a space.
    if (c == ' ' && word && i + 1 < line.size() && line[i + 1] != ' ') points.push_back(i);
    word = c != ' ';
  }
  return points;
}

// Whether each line begins inside a string or a /* */ comment.
std::vector<bool> open_at(const Lines& lines) {
  // Neither a string nor a comment is reset at the end of a line, since both may run on. Each
  // entry is stored before its line is scanned and so describes the line's start. Comments are
  // counted by depth, because POV-Ray lets them nest.
  std::vector<bool> open;
  bool in_string = false;
  int depth = 0;
  for (const auto& line : lines) {
    open.push_back(in_string || depth > 0);
    for (std::size_t i = 0; i < line.size(); ++i) {
      char c = line[i];
      char d = i + 1 < line.size() ? line[i + 1] : 0;
      if (in_string) {
        if (c == '"') in_string = false;
      } else if (depth > 0) {
        if (c == '*' && d == '/') --depth, ++i;
        else if (c == '/' && d == '*') ++depth, ++i;
      } else if (c == '/' && d == '/') {
        break;
      } else if (c == '/' && d == '*') {
        ++depth, ++i;
      } else if (c == '"') {
        in_string = true;
      }
    }
  }
  return open;
}

// Breaks one line at a place drawn from the seed. After 20 tries without a usable line the text
// stays as it is, so a recorded split need not change anything.
void split_line(Lines& lines, std::uint64_t seed) {
  Random r(seed);
  std::vector<bool> open = open_at(lines);
  for (int tries = 0; tries < 20; ++tries) {
    std::size_t at = 1 + static_cast<std::size_t>(r.below(static_cast<int>(lines.size()) - 1));
    std::vector<std::size_t> points = break_points(lines[at], open[at]);
    if (points.empty()) continue;
    std::size_t p = r.pick(points);
    // Skips the space at p, which the line break replaces. The rest has to be copied before the
    // line is shortened.
    std::string rest = lines[at].substr(p + 1);
    lines[at].resize(p);
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at) + 1, rest);
    return;
  }
}

// Joins one line to the next at a place drawn from the seed, and like split_line gives up after 20
// tries.
void join_lines(Lines& lines, std::uint64_t seed) {
  Random r(seed);
  std::vector<bool> open = open_at(lines);
  for (int tries = 0; tries < 20; ++tries) {
    // Leaves out the #version line and also the last line, which has no successor: with 30 lines
    // the index is 1 to 28.
    std::size_t at = 1 + static_cast<std::size_t>(r.below(static_cast<int>(lines.size()) - 2));
    // no '//' to swallow the next line, nor a string or comment to take it in
    if (lines[at].find("//") != std::string::npos || open[at] || open[at + 1]) continue;
    // Turns away a line with any quote or comment start, even one closed on the same line, so the
    // #include line does not take in its successor.
    if (lines[at].find('"') != std::string::npos || lines[at].find("/*") != std::string::npos)
      continue;
    lines[at] += " " + lines[at + 1];
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at) + 1);
    return;
  }
}

// Turns the blocks into the final text: first the fixed opening lines, then each block in order,
// then the text edits. It leaves the scene unchanged, so the same scene gives the same text.
std::string text_of(const Scene& s) {
  Lines lines = {"#version 3.7;", "#include \"colors.inc\"", "global_settings { assumed_gamma 1.0 }"};
  for (const Block& b : s.blocks) {
    Lines own;
    draw(b, own);
    const std::string& last = lines.back();
    // every block ends outside strings and comments
    if ((b.style & join_prev) && last.find("//") == std::string::npos &&
        last.find('"') == std::string::npos) {
      // Only the first line of the block moves up; its other lines follow below as usual. If the
      // line before has a quote or a line comment, the style bit has no effect and the block
      // starts on its own line.
      lines.back() += " " + own.front();
      own.erase(own.begin());
    }
    lines.insert(lines.end(), own.begin(), own.end());
  }
  // All splits are applied before all joins, whatever order the edits came in, and each works on
  // the lines left by the one before.
  for (std::uint64_t seed : s.splits) split_line(lines, seed);
  for (std::uint64_t seed : s.joins) join_lines(lines, seed);
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// ---- making blocks

std::vector<double> point(Random& r, int n, double lo, double hi) {
  std::vector<double> p;
  for (int i = 0; i < n; ++i) p.push_back(r.real(lo, hi));
  return p;
}

// A list item for b at place i of count (mesh2: a vertex).
std::vector<double> list_item(Random& r, const Block& b, std::size_t i, std::size_t count) {
  // Gives the item's share of a full turn. It stays below 1 while i is less than count, so a new
  // outline does not repeat its first angle at the end. Item 1 of 4 with radius 1 lands at <0, 1>.
  double t = static_cast<double>(i) / static_cast<double>(count);
  if (b.word == "sor") return {r.real(0.1, 0.8), 0};  // y set by rise()
  if (b.word == "lathe") return {r.real(0.1, 1.0), r.real(0, 2)};
  if (b.word == "sphere_sweep") {
    auto p = point(r, 3, -1.5, 1.5);
    p.push_back(r.real(0.05, 0.25));
    return p;
  }
  if (b.word == "mesh2" || b.word == "array") return point(r, 3, -1.5, 1.5);
  // polygon and prism: round a circle
  double a = 6.283 * t, radius = r.real(0.5, 1.2);
  return {std::round(radius * std::cos(a) * 1000) / 1000, std::round(radius * std::sin(a) * 1000) / 1000};
}

// A sor's points rise from y0 in steps of 0.3, each a little off its step.
void rise(Random& r, Block& b, double y0) {
  // The offset is at most 0.08 and the step 0.3, so neighbours are at least 0.22 apart and the
  // order holds. From y0 = -0.5 the first point lies in -0.5 to -0.42 and the second in -0.2 to
  // -0.12.
  for (std::size_t i = 0; i < b.items.size(); ++i)
    b.items[i][1] = std::round((y0 + 0.3 * static_cast<double>(i) + r.real(0, 0.08)) * 1000) / 1000;
}

// Collects names of one prefix from the blocks ahead of index before. A block placed there can use
// these without preceding their declaration.
std::vector<std::string> names_of(const Scene& s, std::size_t before, char kind) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < before && i < s.blocks.size(); ++i)
    if (kind_of(s.blocks[i].name) == kind) names.push_back(s.blocks[i].name);
  return names;
}

// Makes a random block fit to stand at index at, but does not insert it. A declaration takes its
// name from the scene's counter at once, so that number is spent even if the caller drops the
// block.
Block make_block(Scene& s, Random& r, std::size_t at) {
  Block b;
  b.colours = {r.pick(colours), r.pick(colours)};
  // Leaves ref empty when no such name is declared yet or the chance fails; the block then falls
  // back on its own numbers or colour.
  auto refer = [&](char kind, int percent) {
    auto names = names_of(s, at, kind);
    if (!names.empty() && r.chance(percent)) b.ref = r.pick(names);
  };
  if (r.chance(10)) b.style |= join_prev;
  // The limits below add up the shares in percent: 0 to 21 makes an object, 22 to 29 an array use,
  // and so on, with 87 to 99 for a list. Widening one range narrows its neighbour.
  int k = r.below(100);
  if (k < 22) {
    b.kind = Kind::object;
    b.word = r.pick(std::vector<std::string>{"sphere", "box", "cylinder", "cone", "torus"});
    if (b.word == "sphere") b.nums = point(r, 3, -1.5, 1.5), b.nums.push_back(r.real(0.2, 0.6));
    // One corner is negative on every axis and the other positive, so the box has volume. A nudge
    // scales a nonzero number by at most 30 percent and so keeps them apart.
    if (b.word == "box") {
      b.nums = point(r, 3, -1.5, -0.1);
      for (double v : point(r, 3, 0.2, 1.5)) b.nums.push_back(v);
    }
    if (b.word == "cylinder")
      b.nums = point(r, 3, -1.5, 0), b.nums.push_back(r.real(0.1, 1.5)), b.nums.push_back(r.real(0.1, 1.5)),
      b.nums.push_back(r.real(0.1, 1.5)), b.nums.push_back(r.real(0.1, 0.4));
    if (b.word == "cone")
      b.nums = point(r, 3, -1.5, 0), b.nums.push_back(r.real(0.1, 0.5)),
      b.nums.push_back(r.real(0.1, 1.5)), b.nums.push_back(r.real(0.1, 1.5)),
      b.nums.push_back(r.real(0.1, 1.5)), b.nums.push_back(r.real(0, 0.3));
    if (b.word == "torus") b.nums = {r.real(0.5, 1), r.real(0.1, 0.3)};
    b.nums.push_back(r.real(0, 90));
    // Texture is listed twice, so it is tried half the time and number and vector a quarter each.
    // The 50 percent applies after that, if such a name exists.
    refer(r.pick(std::vector<char>{'T', 'T', 'N', 'V'}), 50);
    if (r.chance(30)) b.style |= split;
  } else if (k < 30) {
    auto arrays = names_of(s, at, 'A');
    // With no array to use, the draw starts over with a fresh block. This ends because other kinds
    // need no earlier name; the macro call below does the same.
    if (arrays.empty()) return make_block(s, r, at);
    b.kind = Kind::array_use;
    b.ref = r.pick(arrays);
    // The index is 0 or 1, and an array has at least two active items, even after an edit shortens
    // it. free_from then keeps nudges away from the index, which would become a fraction.
    b.nums = {static_cast<double>(r.below(2)), r.real(0.1, 0.4)};
    b.free_from = 1;
    if (r.chance(40)) b.style |= split;
  } else if (k < 35) {
    auto macros = names_of(s, at, 'M');
    if (macros.empty()) return make_block(s, r, at);
    b.kind = Kind::call;
    b.ref = r.pick(macros);
    b.nums = point(r, 3, -1.5, 1.5);
  } else if (k < 42) {
    b.kind = Kind::declare_number;
    b.name = fresh(s, "N_");
    // The range lies around 1, so a number used in an #if can choose either branch. It stays above
    // zero because the same number may also scale an object or bound a loop.
    b.nums = {r.real(0.6, 2.5)};
  } else if (k < 45) {
    b.kind = Kind::declare_vector;
    b.name = fresh(s, "V_");
    b.nums = point(r, 3, -1, 1);
  } else if (k < 56) {
    b.kind = Kind::declare_texture;
    b.name = fresh(s, "T_");
    b.items = {{r.real(0, 1)}};
    // Drops the second colour so that colours and items both have one entry before the layers are
    // added in pairs.
    b.colours.resize(1);
    for (int i = r.below(3); i > 0; --i) {
      auto l = point(r, 4, 0, 1);
      b.items.push_back(l);
      b.colours.push_back(r.chance(50) ? r.pick(colours) : "");
    }
    b.per_line = r.chance(30) ? 0 : 1;
  } else if (k < 59) {
    b.kind = Kind::declare_string;
    b.name = fresh(s, "S_");
    b.word = r.pick(std::vector<std::string>{"ab", "a line", "x = 1", "{ not code"});
    if (r.chance(50)) b.style |= split;
  } else if (k < 66) {
    b.kind = Kind::array;
    b.name = fresh(s, "A_");
    // The word is not drawn; list_item uses it to choose three coordinates, and the edits use it
    // in their log names.
    b.word = "array";
    b.big = r.chance(4);
    // A usual array has 2 to 5 items, a big one 10000 to 10499.
    std::size_t n = b.big ? 10000 + static_cast<std::size_t>(r.below(500)) : 2 + static_cast<std::size_t>(r.below(4));
    for (std::size_t i = 0; i < n; ++i) b.items.push_back(list_item(r, b, i, n));
    b.per_line = b.big ? 1 : r.below(3);
    if (r.chance(25)) b.style |= split;
  } else if (k < 70) {
    b.kind = Kind::macro;
    b.name = fresh(s, "M_");
    b.nums = {r.real(0.1, 0.3), r.real(0.05, 0.2)};
    if (r.chance(50)) b.style |= split;
  } else if (k < 75) {
    b.kind = Kind::for_loop;
    b.nums = {r.real(1, 3), r.real(0.3, 0.6), r.real(-0.5, 1), r.real(0.1, 0.25)};
    refer('N', 60);
  } else if (k < 78) {
    b.kind = Kind::while_loop;
    b.nums = {r.real(1, 3.5), r.real(0.3, 0.6), r.real(0.1, 0.3)};
  } else if (k < 83) {
    b.kind = Kind::if_else;
    b.nums = {r.real(0.5, 1.5)};
    for (double v : point(r, 6, -1.5, 1.5)) b.nums.push_back(v);
    refer('N', 60);
  } else if (k < 87) {
    b.kind = Kind::comment;
    // Some of these read like scene code, but they stay inside a comment in either style and have
    // no effect on the scene.
    b.word = r.pick(std::vector<std::string>{"a note", "sphere { 0, 1 }", "#end", "T_1"});
    if (r.chance(50)) b.style |= split;
  } else {
    b.kind = Kind::list;
    b.word = r.pick(std::vector<std::string>{"lathe", "sor", "polygon", "prism", "sphere_sweep",
                                             "mesh2"});
    // A sor starts with 4 to 7 points, since POV-Ray needs at least four; the other lists start
    // with 3 to 6.
    std::size_t n = static_cast<std::size_t>(b.word == "sor" ? 4 + r.below(4) : 3 + r.below(4));
    if (b.word == "mesh2") {
      b.big = r.chance(10);
      if (b.big) n = 12000;
    }
    for (std::size_t i = 0; i < n; ++i) b.items.push_back(list_item(r, b, i, n));
    // This must come after the items are made, because list_item leaves a sor's heights at 0.
    if (b.word == "sor") rise(r, b, r.real(-0.5, 0.5));
    // The faces fan out from vertex 0: five vertices give 0 1 2, 0 2 3 and 0 3 4. At most the
    // first six vertices are used, so a big mesh has four faces and its later vertices belong to
    // none.
    if (b.word == "mesh2")
      for (std::size_t i = 0; i + 2 < std::min<std::size_t>(n, 6); ++i)
        b.faces.push_back({0, static_cast<double>(i + 1), static_cast<double>(i + 2)});
    if (b.word == "prism") {
      b.nums = {r.real(-0.5, 0), r.real(0.3, 1)};
      if (r.chance(50)) b.style |= expression;
    }
    b.per_line = b.big ? 1 : r.below(3);
    if (r.chance(30)) b.style |= split;
    if (r.chance(20)) b.style |= count_comment;
  }
  return b;
}

// Every name used is declared before; a mesh2's faces index its vertices.
bool valid(const Scene& s) {
  // Checks the references in order, so a name declared too late fails just as a missing one does.
  for (std::size_t i = 0; i < s.blocks.size(); ++i) {
    const Block& b = s.blocks[i];
    if (b.ref.empty()) continue;
    auto names = names_of(s, i, kind_of(b.ref));
    if (std::find(names.begin(), names.end(), b.ref) == names.end()) return false;
  }
  return true;
}

bool used(const Scene& s, const std::string& name) {
  // Without this, an unnamed block would match every block that has no reference, and remove_block
  // could hardly remove one.
  if (name.empty()) return false;
  for (const Block& b : s.blocks)
    if (b.ref == name) return true;
  return false;
}

// Builds the fixed head and then 3 to 10 random blocks. Each is made for the current end of the
// list, so it may refer to whatever stands before it.
Scene make_scene(Random& r) {
  Scene s;
  Block camera;
  camera.kind = Kind::camera;
  camera.nums = {0, r.real(1, 2), -6, 0, r.real(0.3, 0.7), 0};
  Block light;
  light.kind = Kind::light;
  light.nums = {r.real(-3, 3), r.real(4, 6), -4};
  light.colours = {"White"};
  Block plane;
  plane.kind = Kind::plane;
  plane.nums = {r.real(-1.5, -0.5)};
  plane.colours = {r.pick(colours)};
  s.blocks = {camera, light, plane};
  for (int n = 3 + r.below(8); n > 0; --n) s.blocks.push_back(make_block(s, r, s.blocks.size()));
  return s;
}

// ---- edits

bool nudge(Scene& s, Random& r, std::string& what) {
  // Any block may be chosen here, also the camera, light or plane, since only numbers change and
  // not the order.
  Block& b = s.blocks[static_cast<std::size_t>(r.below(static_cast<int>(s.blocks.size())))];
  // Changes a value by 5 to 30 percent up or down. Zero would stay zero under a factor, so it
  // becomes the offset itself: 0.5 with 0.2 gives 0.6, and 0 with -0.1 gives -0.1.
  auto moved = [&](double v) {
    double d = r.real(0.05, 0.3) * (r.chance(50) ? 1 : -1);
    return std::round((v == 0 ? d : v * (1 + d)) * 1000) / 1000;
  };
  if (b.kind == Kind::list || b.kind == Kind::array) {
    // Adding the same amount to every height keeps the gaps, so the points still rise.
    if (b.word == "sor" && r.chance(40)) {  // the whole outline up or down
      double by = r.real(0.2, 2) * (r.chance(50) ? 1 : -1);
      for (auto& item : b.items) item[1] = std::round((item[1] + by) * 1000) / 1000;
      what = "sor-shifted";
      return true;
    }
    // Only active items are eligible, because a change inside the commented tail would not show.
    std::size_t active = std::min(b.items.size(), b.commented_from);
    auto& item = b.items[static_cast<std::size_t>(r.below(static_cast<int>(active)))];
    // A sor point changes only in its radius; moving one height alone could put it past its
    // neighbour.
    std::size_t c = b.word == "sor" ? 0 : static_cast<std::size_t>(r.below(static_cast<int>(item.size())));
    item[c] = moved(item[c]);
    // a sor's and a lathe's radius, a sphere_sweep's radius
    if ((c == 0 && (b.word == "sor" || b.word == "lathe")) || c == 3) item[c] = std::abs(item[c]);
    what = "item-nudged";
    return true;
  }
  if (b.kind == Kind::declare_texture) {
    auto& layer = b.items[static_cast<std::size_t>(r.below(static_cast<int>(b.items.size())))];
    double& v = layer[static_cast<std::size_t>(r.below(static_cast<int>(layer.size())))];
    // Phong, colour parts and transmit are kept within 0 to 1: 0.95 raised by 30 percent would be
    // 1.235 and becomes 1.
    v = std::min(1.0, std::abs(moved(v)));
    what = "layer-nudged";
    return true;
  }
  // Blocks such as strings and comments have no numbers to move; edit then tries another edit.
  if (b.nums.size() <= b.free_from) return false;
  for (int n = 1 + r.below(3); n > 0; --n) {
    std::size_t i = b.free_from + static_cast<std::size_t>(r.below(static_cast<int>(b.nums.size() - b.free_from)));
    b.nums[i] = moved(b.nums[i]);
  }
  what = "nudged";
  return true;
}

bool recolour(Scene& s, Random& r, std::string& what) {
  Block& b = s.blocks[static_cast<std::size_t>(r.below(static_cast<int>(s.blocks.size())))];
  // An object with a texture does not write its own colour, so changing it would not show.
  if (b.colours.empty() || (kind_of(b.ref) == 'T' && b.kind == Kind::object)) return false;
  std::string& c = b.colours[static_cast<std::size_t>(r.below(static_cast<int>(b.colours.size())))];
  if (c.empty()) return false;
  std::string was = c;
  while (c == was) c = r.pick(colours);
  what = b.kind == Kind::declare_texture ? "texture-colour" : "colour";
  return true;
}

// Returns a random list or array, or null if there is none. The pointer goes stale once blocks are
// inserted into or erased from the scene.
Block* pick_list(Scene& s, Random& r) {
  std::vector<Block*> lists;
  for (Block& b : s.blocks)
    if (b.kind == Kind::list || b.kind == Kind::array) lists.push_back(&b);
  return lists.empty() ? nullptr : r.pick(lists);
}

bool add_item(Scene& s, Random& r, std::string& what) {
  Block* b = pick_list(s, r);
  if (!b || b->commented_from != SIZE_MAX) return false;
  std::size_t n = b->items.size();
  // A big list gets its item in the third quarter, for 12000 items at 6000 to 8999. A small one
  // may get it anywhere, including after the last.
  std::size_t at = b->big ? n / 2 + static_cast<std::size_t>(r.below(static_cast<int>(n / 4)))
                          : static_cast<std::size_t>(r.below(static_cast<int>(n) + 1));
  // Big lists gain one or two items, small ones just one. A sor is never big, so the early returns
  // below happen before anything is inserted.
  for (int k = b->big && r.chance(50) ? 2 : 1; k > 0; --k) {
    std::vector<double> item = list_item(r, *b, at, n);
    if (b->word == "sor") {  // between its neighbours
      if (at == 0 || at == n) return false;
      double lo = b->items[at - 1][1], hi = b->items[at][1];
      // The middle is rounded to three decimals, so close neighbours can leave no room: between
      // 0.1 and 0.4 it is 0.25, but between 0.1 and 0.101 it meets one of them, and the edit is
      // refused.
      item[1] = std::round((lo + hi) / 2 * 1000) / 1000;
      if (item[1] <= lo || item[1] >= hi) return false;
    }
    b->items.insert(b->items.begin() + static_cast<std::ptrdiff_t>(at), item);
  }
  what = b->word + "-item-added";
  if (b->word == "mesh2" && !b->big) {  // a face on the new vertex: both counts change
    // n is the size before the insertion and therefore the highest index now: from four vertices
    // the new face is 0, 3, 4.
    b->faces.push_back({0, static_cast<double>(n - 1), static_cast<double>(n)});
    what = "mesh2-vertex-and-face-added";
  }
  if (b->word == "array" && b->big) what = "big-array-item-added";
  return true;
}

std::size_t highest_face_index(const Block& b) {
  double most = 0;
  for (const auto& f : b.faces) most = std::max({most, f[0], f[1], f[2]});
  return static_cast<std::size_t>(most);
}

bool remove_item(Scene& s, Random& r, std::string& what) {
  Block* b = pick_list(s, r);
  if (!b || b->commented_from != SIZE_MAX) return false;
  // The size must exceed this minimum, so at least that many items remain after one is erased.
  std::size_t least = b->word == "sor" ? 4 : b->word == "mesh2" ? 6 : 3;
  if (b->items.size() <= least) return false;
  if (b->big) {  // a run of the end commented out
    // Keeps the first quarter, 3000 of 12000 vertices. That still covers the faces of a big mesh
    // and the index 0 or 1 used with an array.
    b->commented_from = b->items.size() / 4;
    what = b->word + "-tail-commented";
    return true;
  }
  std::size_t at = static_cast<std::size_t>(r.below(static_cast<int>(b->items.size())));
  // Erasing the last vertex leaves the other indices as they are, and it is allowed only when no
  // face uses that vertex.
  if (b->word == "mesh2") at = b->items.size() - 1;
  if (b->word == "mesh2" && at <= highest_face_index(*b)) return false;
  b->items.erase(b->items.begin() + static_cast<std::ptrdiff_t>(at));
  what = b->word + "-item-removed";
  return true;
}

bool change_layers(Scene& s, Random& r, std::string& what) {
  std::vector<Block*> textures;
  for (Block& b : s.blocks)
    if (b.kind == Kind::declare_texture) textures.push_back(&b);
  if (textures.empty()) return false;
  Block& b = *r.pick(textures);
  // Item 0 is the base of the texture and is not removed. Without further layers the edit always
  // adds one.
  if (b.items.size() > 1 && r.chance(40)) {
    b.items.pop_back();
    b.colours.pop_back();
    what = "layer-removed";
  } else {
    b.items.push_back(point(r, 4, 0, 1));
    b.colours.push_back(r.chance(50) ? r.pick(colours) : "");
    what = "layer-added";
  }
  return true;
}

bool add_block(Scene& s, Random& r, std::string& what) {
  // The new block may go anywhere after the head, also at the end: with 8 blocks the index is 3 to
  // 8.
  std::size_t at = 3 + static_cast<std::size_t>(r.below(static_cast<int>(s.blocks.size()) - 2));
  Block b = make_block(s, r, at);
  b.style &= ~join_prev;
  // a declaration put on the line of the one before
  Kind before = s.blocks[at - 1].kind;
  // Overwrites the made block with a number declaration, giving a line such as "#declare N_4 = 1;
  // #declare N_9 = 2;". Fields left over from the first kind do no harm, as this kind is drawn
  // from its name and first number.
  if ((before == Kind::declare_number || before == Kind::declare_vector) && r.chance(70)) {
    b.kind = Kind::declare_number;
    b.name = fresh(s, "N_");
    b.ref.clear();
    b.nums = {r.real(0.6, 2.5)};
    // An array use would have left 1 here, and the single number could then never be nudged.
    b.free_from = 0;
    b.style = join_prev;
  }
  s.blocks.insert(s.blocks.begin() + static_cast<std::ptrdiff_t>(at), b);
  what = b.style & join_prev ? "declaration-added-on-a-line" : "block-added";
  return true;
}

bool remove_block(Scene& s, Random& r, std::string& what) {
  // Keeps at least one block after the head, which the index draws of the other edits count on.
  if (s.blocks.size() <= 4) return false;
  std::size_t at = 3 + static_cast<std::size_t>(r.below(static_cast<int>(s.blocks.size()) - 3));
  // A declaration still in use has to stay, or its users would name something undeclared.
  if (used(s, s.blocks[at].name)) return false;
  s.blocks.erase(s.blocks.begin() + static_cast<std::ptrdiff_t>(at));
  what = "block-removed";
  return true;
}

bool move_block(Scene& s, Random& r, std::string& what) {
  if (s.blocks.size() <= 4) return false;
  // The move is tried on a copy, so a refused one leaves the scene untouched.
  Scene t = s;
  std::size_t from = 3 + static_cast<std::size_t>(r.below(static_cast<int>(s.blocks.size()) - 3));
  std::size_t to = 3 + static_cast<std::size_t>(r.below(static_cast<int>(s.blocks.size()) - 3));
  if (from == to) return false;
  Block b = t.blocks[from];
  t.blocks.erase(t.blocks.begin() + static_cast<std::ptrdiff_t>(from));
  // The index counts in the list after the removal, so the highest value puts the block at the
  // end.
  t.blocks.insert(t.blocks.begin() + static_cast<std::ptrdiff_t>(to), b);
  if (!valid(t)) return false;
  s = t;
  what = "block-moved";
  return true;
}

bool rename(Scene& s, Random& r, std::string& what) {
  std::vector<Block*> named;
  for (Block& b : s.blocks)
    if (!b.name.empty()) named.push_back(&b);
  if (named.empty()) return false;
  Block& b = *r.pick(named);
  std::string was = b.name;
  // The first two characters, such as T_, are kept because kind_of reads the type from them. was
  // has to be a copy, since the references are matched against the old name after this line.
  b.name = fresh(s, was.substr(0, 2).c_str());
  for (Block& u : s.blocks)
    if (u.ref == was) u.ref = b.name;
  what = std::string(1, kind_of(was)) + "-renamed";
  return true;
}

bool restyle(Scene& s, Random& r, std::string& what) {
  Block& b = s.blocks[3 + static_cast<std::size_t>(r.below(static_cast<int>(s.blocks.size()) - 3))];
  switch (r.below(4)) {
    case 0:
      b.style ^= join_prev;
      what = "block-joined-or-split";
      return true;
    case 1:
      if (b.kind == Kind::list || b.kind == Kind::array || b.kind == Kind::declare_texture) {
        if (b.big) return false;
        // Adds 1 or 2 modulo 3, which always gives another value: from 1 it goes to 2 or 0.
        // Textures know only 0 and 1, hence the further reduction below.
        b.per_line = (b.per_line + 1 + r.below(2)) % 3;
        if (b.kind == Kind::declare_texture) b.per_line %= 2;
        what = "items-rewrapped";
        return true;
      }
      return false;
    case 2:
      if (b.kind == Kind::list) {
        b.style ^= count_comment;
        what = "count-comment";
        return true;
      }
      return false;
    default:
      b.style ^= split;
      what = "split-or-joined";
      return true;
  }
}

// Only records a seed; the place is chosen when text_of has drawn the lines.
bool text_edit(Scene& s, Random& r, std::string& what) {
  if (r.chance(50)) {
    s.splits.push_back(r.next());
    what = "line-split";
  } else {
    s.joins.push_back(r.next());
    what = "lines-joined";
  }
  return true;
}

// An object right after a declared texture becomes a layer of it.
bool object_to_layer(Scene& s, Random& r, std::string& what) {
  // Gathers indices, not pointers, because the chosen object is erased and its predecessor
  // changed. The search starts at 4, as the first texture can stand at 3. Objects declare no name,
  // so none goes missing.
  std::vector<std::size_t> at;
  for (std::size_t i = 4; i < s.blocks.size(); ++i)
    if (s.blocks[i].kind == Kind::object && s.blocks[i - 1].kind == Kind::declare_texture)
      at.push_back(i);
  if (at.empty()) return false;
  std::size_t i = r.pick(at);
  s.blocks[i - 1].items.push_back(point(r, 4, 0, 1));
  s.blocks[i - 1].colours.push_back("");
  s.blocks.erase(s.blocks.begin() + static_cast<std::ptrdiff_t>(i));
  what = "object-became-a-layer";
  return true;
}

// A declaration put on the line before a declared texture or a #for with
// a declared bound (that line's token count differs), and the texture or
// the bound renamed.
bool mismatch_then_rename(Scene& s, Random& r, std::string& what) {
  std::vector<std::size_t> at;
  for (std::size_t i = 4; i < s.blocks.size(); ++i)
    if (s.blocks[i].kind == Kind::declare_texture ||
        (s.blocks[i].kind == Kind::for_loop && !s.blocks[i].ref.empty()))
      at.push_back(i);
  if (at.empty()) return false;
  std::size_t i = r.pick(at);
  Block& b = s.blocks[i];
  // A loop is renamed through the number it refers to, a texture through its own name. The copy is
  // needed because the pass below rewrites the field it came from.
  std::string was = b.kind == Kind::for_loop ? b.ref : b.name;
  std::string now = fresh(s, was.substr(0, 2).c_str());
  for (Block& u : s.blocks) {
    if (u.name == was) u.name = now;
    if (u.ref == was) u.ref = now;
  }
  Block added;
  added.kind = Kind::declare_number;
  added.name = fresh(s, "N_");
  added.nums = {r.real(0.6, 2.5)};
  added.style = join_prev;
  // Inserted just ahead of the chosen block, so it joins the last line of the one before. b must
  // not be used after this, as the insertion can move the blocks.
  s.blocks.insert(s.blocks.begin() + static_cast<std::ptrdiff_t>(i), added);
  what = "declaration-added-on-a-line, " + std::string(1, kind_of(was)) + "-renamed";
  return true;
}

// Applies one weighted random edit and adds its name to log. An edit that returns false has left
// the blocks as they were, so another can be drawn; after 50 failures the scene and the log stay
// unchanged.
void edit(Scene& s, Random& r, std::string& log) {
  using Edit = bool (*)(Scene&, Random&, std::string&);
  static const struct {
    Edit edit;
    int weight;
  } edits[] = {{nudge, 25},       {recolour, 10},    {add_item, 12},  {remove_item, 6},
               {change_layers, 8}, {add_block, 8},   {remove_block, 5}, {move_block, 5},
               {rename, 8},       {restyle, 8},      {text_edit, 6},  {object_to_layer, 4},
               {mismatch_then_rename, 4}};
  for (int tries = 0; tries < 50; ++tries) {
    // 109 is the sum of the weights and must change with them, or some edits would be favoured,
    // shut out or replaced by empty tries. A draw of 30 passes nudge, leaves 5 and falls within
    // recolour's 10.
    int w = r.below(109);
    for (const auto& e : edits) {
      if (w < e.weight) {
        std::string what;
        if (e.edit(s, r, what)) {
          log += (log.empty() ? "" : ", ") + what;
          return;
        }
        break;
      }
      w -= e.weight;
    }
  }
}

}  // namespace

// The pair depends on the seed alone. Both scenes start as copies of one base; the start is edited
// once in about 30 percent of pairs, the end one to three times. They share one generator, so an
// edit to the start also changes which edits the end gets.
ScenePair generate_pair(std::uint64_t seed) {
  Random r(seed);
  Scene base = make_scene(r);
  Scene start = base, end = base;
  std::string start_log, end_log;
  if (r.chance(30)) edit(start, r, start_log);
  for (int n = 1 + r.below(3); n > 0; --n) edit(end, r, end_log);
  ScenePair pair{text_of(start), text_of(end), ""};
  // Reads like "start: nudged; end: colour, block-moved"; the start part is left out when that
  // scene was not edited.
  pair.edits = (start_log.empty() ? "" : "start: " + start_log + "; ") + "end: " + end_log;
  return pair;
}

}  // namespace scenetween::testing

// Reads a morph's output as POV-Ray does at clock 0 and at clock 1, and
// compares each frame with its scene, line with line, token with token.
#include "fuzz/frames.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "scene/blocks.hpp"
#include "scene/line_reader.hpp"
#include "scene/tokens.hpp"

namespace scenetween {
namespace {

constexpr std::size_t npos = std::string_view::npos;
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
constexpr std::string_view else_line = "#else\n", end_line = "#end\n";

// The texts the tool writes for a clock's name.
struct ToolText {
  explicit ToolText(std::string_view name)
      : below("#if (" + std::string(name) + " < 0.5)\n"),
        above("#if (" + std::string(name) + " >= 0.5)\n"),
        expression_end(")*" + std::string(name) + ") "),
        blend_middle(std::string("*(1-").append(name).append(")+")),
        blend_end(std::string("*").append(name).append(") ")) {}
  std::string below, above, expression_end;
  std::string blend_middle, blend_end;  // of a*(1-clock)+b*clock
};

// A scene's lines as the tool reads them (text mode), and whether it began
// with a byte-order mark.
struct Scene {
  std::vector<std::string> lines;
  std::vector<bool> cut;        // the tokenizer's '//' stands in a string
  std::vector<bool> in_string;  // it begins inside a string from a line before
  std::vector<std::size_t> comments;  // the /* */ comments open before it
  bool marked = false;
  Blocks after;  // what it leaves open at its end
};

// The state at the start of a line where before is open.
TextState state_at(const Blocks& before) {
  return before.comments > 0 ? TextState::block
         : before.string     ? TextState::string
                             : TextState::code;
}

// Whether the first '//' of line, where the tokenizer ends its tokens,
// stands in a string, where before is open at its start: the text after
// it is no comment, and only the whole line keeps it.
bool cut_in_string(std::string_view line, const Blocks& before) {
  std::size_t cut = line.find("//");
  if (cut == npos) return false;
  std::size_t depth = before.comments;
  TextState state = state_at(before);
  for (std::size_t i = 0; i < cut; ++i) state = next_state(state, line[i], depth);
  return string_open(state);
}

Scene read_scene(std::string_view text) {
  StringSource source{std::string(text)};
  SceneInput in(source);
  Scene s;
  SceneLine line;
  for (;;) {
    read_scene_line(in, line);
    if (line.text.empty()) break;
    s.lines.emplace_back(line.text);
  }
  s.marked = in.had_mark();
  // As a branch holds it, the last line ends in a line feed.
  BlockState state;
  for (const std::string& l : s.lines) {
    s.cut.push_back(cut_in_string(l, state.blocks()));
    s.in_string.push_back(state.blocks().string);
    s.comments.push_back(state.blocks().comments);
    state.feed(l);
  }
  if (!s.lines.empty() && s.lines.back().back() != '\n') state.feed("\n");
  s.after = state.blocks();
  return s;
}

std::string_view without_feed(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  return line;
}

// Why output cannot tell the tool's lines from a scene's, or empty.
std::string ambiguity(const Scene& scene, const ToolText& tool) {
  std::string_view end = tool.expression_end;
  end.remove_suffix(1);  // its space
  for (const std::string& l : scene.lines) {
    std::string_view line = without_feed(l);
    if (line == without_feed(tool.below) || line == without_feed(tool.above))
      return "a scene line reads as a switch's #if: " + l;
    if (line.find(end) != npos) return "a scene line holds the end of an expression: " + l;
    if (line.find(tool.blend_middle) != npos)
      return "a scene line holds the middle of an expression: " + l;
  }
  return {};
}

// An expression of a frame line: where its frame's number stands in the
// line's text, and both numbers as the output writes them.
struct Expression {
  std::size_t at, size;
  std::string a, b;
  std::size_t from;  // where it begins in the output's line
  bool blend;        // a*(1-clock)+b*clock
};

// A line of a frame: its text with each expression " (a+(b-a)*clock) " or
// " (a*(1-clock)+b*clock) " as " a " or " b ", and the expressions.
struct FrameLine {
  std::string text;
  std::vector<Expression> expressions;
};

bool digit(char c) { return c >= '0' && c <= '9'; }

// The end of a number as an expression writes it, from s[i]: a minus,
// digits, a point and digits; npos where none stands there.
std::size_t written_number_end(std::string_view s, std::size_t i) {
  std::size_t k = i;
  if (k < s.size() && s[k] == '-') ++k;
  std::size_t whole = k;
  while (k < s.size() && digit(s[k])) ++k;
  if (k == whole || k >= s.size() || s[k] != '.') return npos;
  std::size_t decimals = ++k;
  while (k < s.size() && digit(s[k])) ++k;
  return k == decimals ? npos : k;
}

bool text_at(std::string_view s, std::size_t i, std::string_view t) {
  return i != npos && i <= s.size() && s.substr(i, t.size()) == t;
}

FrameLine frame_line(std::string_view line, int clock, const ToolText& tool) {
  FrameLine f;
  std::size_t i = 0;
  for (;;) {
    std::size_t p = line.find(" (", i);
    if (p == npos) break;
    std::size_t a = p + 2, a_end = written_number_end(line, a);
    std::string_view a_text = a_end == npos ? "" : line.substr(a, a_end - a);
    const bool blend = text_at(line, a_end, tool.blend_middle);
    std::size_t b = a_end == npos ? npos : a_end + (blend ? tool.blend_middle.size() : 2);
    std::size_t b_end = blend || text_at(line, a_end, "+(") ? written_number_end(line, b) : npos;
    std::size_t end = npos;  // of the expression
    if (blend && text_at(line, b_end, tool.blend_end)) {
      end = b_end + tool.blend_end.size();
    } else if (!blend && text_at(line, b_end, "-") && text_at(line, b_end + 1, a_text) &&
               text_at(line, b_end + 1 + a_text.size(), tool.expression_end)) {
      end = b_end + 1 + a_text.size() + tool.expression_end.size();
    }
    if (end == npos) {
      f.text.append(line, i, p + 1 - i);
      i = p + 1;
      continue;
    }
    f.text.append(line, i, p - i);
    f.text += ' ';
    Expression e{f.text.size(), 0, std::string(a_text), std::string(line.substr(b, b_end - b)),
                 p, blend};
    e.size = (clock ? e.b : e.a).size();
    f.text += clock ? e.b : e.a;
    f.text += ' ';
    f.expressions.push_back(std::move(e));
    i = end;
  }
  f.text.append(line, i);
  return f;
}

bool spaced_class(CharClass c) { return c == Word || c == Number || c == Other; }

// A token as the comparison takes it.
struct Item {
  CharClass cls;
  std::string text;
  bool spaced;  // white space before it, between two tokens that keep it
  const Expression* expression;  // the number of an expression, or null
};

// The tokens of a line, a run of one punctuation mark as one (a merged
// line writes "( (" as "(("); in a frame line, expressions marked.
std::vector<Item> items_of(std::string_view text, const std::vector<Expression>* expressions) {
  std::vector<Item> items;
  TokenCursor cursor(text);
  Token t;
  while (cursor.next(t)) {
    const Expression* e = nullptr;
    if (expressions)
      for (const Expression& x : *expressions)
        if (t.text.data() == text.data() + x.at && t.text.size() == x.size)
          e = &x;
    if (!e && !items.empty() && !items.back().expression && t.cls > Number &&
        items.back().cls == t.cls) {
      items.back().text += t.text;
      continue;
    }
    bool spaced = !items.empty() && !t.space.empty() && spaced_class(items.back().cls) &&
                  spaced_class(t.cls);
    items.push_back({t.cls, std::string(t.text), spaced, e});
  }
  return items;
}

// A scene's number as an expression writes it: a minus only where it is
// not zero, the whole digits without leading zeros ("0" where none), a
// point and every decimal, at least six. Empty for no decimal number.
std::string written_form(std::string_view t) {
  bool minus = !t.empty() && t[0] == '-';
  if (minus) t.remove_prefix(1);
  std::size_t point = t.find('.');
  std::string_view whole = t.substr(0, point);
  std::string_view decimals = point == npos ? std::string_view() : t.substr(point + 1);
  if (whole.empty() && decimals.empty()) return {};
  bool nonzero = false;
  for (std::string_view part : {whole, decimals})
    for (char c : part) {
      if (!digit(c)) return {};
      nonzero = nonzero || c != '0';
    }
  while (!whole.empty() && whole[0] == '0') whole.remove_prefix(1);
  std::string s = minus && nonzero ? "-" : "";
  s += whole.empty() ? std::string_view("0") : whole;
  s += '.';
  s += decimals;
  if (decimals.size() < 6) s.append(6 - decimals.size(), '0');
  return s;
}

bool zero(std::string_view written) { return written.find_first_not_of("-0.") == npos; }

double read_number(const std::string& number) { return std::strtod(number.c_str(), nullptr); }

// Expression e at clock (0 or 1), as POV-Ray computes it: in doubles, in
// the written order.
double value_at(const Expression& e, int clock) {
  const double a = read_number(e.a), b = read_number(e.b), t = clock;
  if (e.blend) {
    const double from = a * (1 - t), to = b * t;
    return from + to;
  }
  const double step = (b - a) * t;
  return a + step;
}

// Whether x is y bit for bit, or both are zeros (an expression writes no
// zero with a minus).
bool same_value(double x, double y) {
  if (x == 0 && y == 0) return true;
  std::uint64_t i, j;
  std::memcpy(&i, &x, sizeof i);
  std::memcpy(&j, &y, sizeof j);
  return i == j;
}

// Empty where frame line f reads as scene line s at clock (0 or 1); else
// what differs.
std::string compare_items(const std::vector<Item>& f, const std::vector<Item>& s, int clock) {
  std::size_t i = 0, j = 0;
  bool after_expression = false;
  while (i < f.size() && j < s.size()) {
    const Item& y = s[j];
    // The '+' before an expression whose start number's minus subtracts.
    bool plus = f[i].cls == Other && f[i].text == "+" && i + 1 < f.size() && f[i + 1].expression;
    const Item& next = plus ? f[i + 1] : f[i];
    if (next.expression && !(y.cls == Other && y.text == "+")) {
      const std::string& a = next.expression->a;
      bool minus = clock ? a[0] == '-' || zero(a) : y.cls == Number && y.text[0] == '-';
      bool wanted = minus && minus_subtracts(j ? s[j - 1].cls : Blank);
      if (clock == 0 && wanted && !plus) return "no '+' before the expression of " + y.text;
      if (plus && wanted) ++i;
    }
    const Item& x = f[i];
    if (x.expression) {
      std::string form = written_form(y.text);
      if (y.cls != Number || form.empty() || x.text != form)
        return "the expression's number " + x.text + " for " + y.text;
      // Its value at the frame's clock is the scene's number exactly.
      const double v = value_at(*x.expression, clock);
      if (!same_value(v, read_number(form))) {
        char got[64];
        std::snprintf(got, sizeof got, "%.17g", v);
        return "the expression of " + y.text + " is " + got + " at clock " +
               std::to_string(clock);
      }
    } else {
      if (x.cls != y.cls || x.text != y.text) return "token " + x.text + " for " + y.text;
      // White space between two tokens matters only where, without it,
      // they read as one (runs_on: "T_Wood1", "1e5"); there the frame must
      // have it where the scene has it, and only there.
      const bool joins = j > 0 && runs_on(Token{s[j - 1].cls, s[j - 1].text, {}},
                                          Token{y.cls, y.text, {}});
      if (!after_expression && x.spaced != y.spaced && joins)
        return "white space " + std::string(x.spaced ? "before " : "missing before ") + x.text;
    }
    after_expression = x.expression != nullptr;
    ++i;
    ++j;
  }
  if (i < f.size()) return "token " + f[i].text + " more";
  if (j < s.size()) return "token " + s[j].text + " missing";
  return {};
}

// A line of the output that a frame reads, and what the frame leaves open
// before it.
struct Taken {
  std::size_t number;
  std::string_view text;
  bool in_string;  // it begins inside a string from a line before
  std::size_t comments;  // the /* */ comments open before it
};

// Frame clock of the output, against scene: their lines with tokens or
// inside a string, in order.
std::string compare_frame(const std::vector<Taken>& frame, const Scene& scene, int clock,
                          const ToolText& tool) {
  const char* name = clock ? "end" : "start";
  std::size_t k = 0;  // the next scene line
  auto next_scene_line = [&](std::vector<Item>& items) {
    for (; k < scene.lines.size(); ++k) {
      items = items_of(scene.lines[k], nullptr);
      if (!items.empty() || scene.in_string[k]) return true;
    }
    return false;
  };
  const std::string at = "clock " + std::to_string(clock) + ": ";
  std::vector<Item> s;
  for (std::size_t i = 0; i < frame.size(); ++i) {
    const Taken& t = frame[i];
    FrameLine f = frame_line(t.text, clock, tool);
    std::vector<Item> items = items_of(f.text, &f.expressions);
    if (items.empty() && !t.in_string) continue;
    if (!next_scene_line(s)) {
      // A scene that ends inside a string does not parse: lines without
      // tokens after its end are not held to it.
      bool tokens = false;
      for (std::size_t j = i; j < frame.size(); ++j) tokens = tokens || has_tokens(frame[j].text);
      if (scene.after.string && !tokens) return {};
      return at + "output line " + std::to_string(t.number) + " is more than the " + name +
             " scene has: " + f.text;
    }
    std::string d;
    if (t.in_string != scene.in_string[k])
      d = t.in_string ? "a string is open before it, not in the scene"
                      : "no string is open before it, as in the scene";
    else if (t.comments != scene.comments[k])
      d = "/* */ comments open before it: " + std::to_string(t.comments) + ", in the scene " +
          std::to_string(scene.comments[k]);
    else if (scene.in_string[k] || scene.cut[k])  // string text, kept as it stands
      d = without_feed(t.text) == without_feed(scene.lines[k]) ? "" : "not the line as it stands";
    else
      d = compare_items(items, s, clock);
    if (!d.empty())
      return at + "output line " + std::to_string(t.number) + " against " + name + " line " +
             std::to_string(k + 1) + ": " + d + "\n  " + f.text + "  " + scene.lines[k];
    ++k;
  }
  if (next_scene_line(s))
    return at + "the " + std::string(name) + " scene's line " + std::to_string(k + 1) +
           " is missing: " + scene.lines[k];
  return {};
}

// An open block of the output: a switch of the tool's or a scene's block.
struct Open {
  bool tool = false;
  bool above = false;   // the switch of added lines, ">= 0.5"
  bool parted = false;  // past its #else
  std::size_t line = 0;
  Blocks before;  // where its #if stands, as its scene's text has it
};

// The frames that read lines inside the open blocks up to end: bit 0 clock
// 0, bit 1 clock 1.
unsigned frames_reading(const std::vector<Open>& open, std::size_t end) {
  unsigned m = 3;
  for (std::size_t i = 0; i < end; ++i)
    if (open[i].tool) m &= open[i].above || open[i].parted ? 2u : 1u;
  return m;
}

// Whether an expression of line stands in a string, where before is open
// at its start: the string's text would change. (In a /* */ comment one
// changes nothing.)
bool expression_in_text(std::string_view line, const Blocks& before, const ToolText& tool) {
  if (line.find(tool.expression_end) == npos) return false;
  const FrameLine f = frame_line(line, 0, tool);
  std::size_t depth = before.comments;
  TextState state = state_at(before);
  std::size_t i = 0;
  for (const Expression& e : f.expressions) {
    for (; i <= e.from; ++i) state = next_state(state, line[i], depth);  // its space too
    if (string_open(state)) return true;
  }
  return false;
}

// Whether only #end lines and lines without tokens follow.
bool only_ends(std::string_view rest) {
  while (!rest.empty()) {
    std::size_t n = rest.find('\n');
    n = n == npos ? rest.size() : n + 1;
    std::string_view line = rest.substr(0, n);
    if (line != end_line && has_tokens(line)) return false;
    rest.remove_prefix(n);
  }
  return true;
}

// A switch's line that stands where frame f cannot take it (at output
// line number), or ends a branch inside a string or comment.
struct Misplaced {
  int f;
  std::size_t number;
  std::string why;
};

// Whether frame f reads a line with tokens after output line number.
bool reads_on(const std::vector<Taken>& frame, std::size_t number) {
  for (const Taken& t : frame)
    if (t.number > number && has_tokens(t.text)) return true;
  return false;
}

// Splits output into its two frames, checking its switches (frames.hpp);
// empty, or what is wrong. ends: what each scene leaves open at its end,
// lines: how many of its lines hold tokens.
std::string split_frames(std::string_view out, const ToolText& tool, const Blocks (&ends)[2],
                         const std::size_t (&lines)[2], bool end_frame,
                         std::vector<Taken> (&frames)[2]) {
  std::size_t read[2] = {0, 0};  // the lines with tokens each frame has read
  std::vector<Open> open;
  BlockState reading;    // the scene text of the branch being read
  BlockState frame[2];   // each frame as POV-Ray reads it
  std::vector<Misplaced> misplaced;
  std::size_t number = 0;
  while (!out.empty()) {
    std::size_t n = out.find('\n');
    n = n == npos ? out.size() : n + 1;
    std::string_view line = out.substr(0, n);
    out.remove_prefix(n);
    ++number;
    const std::string at = "output line " + std::to_string(number) + ": ";
    unsigned reads = frames_reading(open, open.size());
    // Frame 1 is not the end scene where the start's lines stand for it.
    auto check_place = [&](unsigned m) {
      if (!end_frame) m &= 1;
      for (int f = 0; f < 2; ++f)
        if ((m >> f & 1) && !free_before(frame[f].blocks(), line))
          misplaced.push_back({f, number, at + "no directive can stand here at clock " +
                                              std::to_string(f) + ": " + std::string(line)});
    };
    auto feed = [&](unsigned m) {
      for (int f = 0; f < 2; ++f)
        if (m >> f & 1) frame[f].feed(line);
    };
    if (line == tool.below || line == tool.above) {
      check_place(reads);
      open.push_back({true, line == tool.above, false, number, reading.blocks()});
      feed(reads);
      continue;
    }
    // Inside a string or comment, an "#else" or "#end" line is a scene's
    // text, but where the scene of its branch has ended (and that ended
    // open, see below): all its lines are read, or (where the start's
    // lines stand for the end's) the output ends but for #end lines.
    auto in_text = [&] {
      const Open& o = open.back();
      int f = o.above || o.parted;
      return reading.blocks().in_text() && read[f] < lines[f] &&
             !only_ends(out);
    };
    if (!open.empty() && open.back().tool && (line == else_line || line == end_line) &&
        !in_text()) {
      Open& o = open.back();
      const std::string of = " of the switch at line " + std::to_string(o.line);
      unsigned outer = frames_reading(open, open.size() - 1);
      if (reading.blocks().string != o.before.string ||
          reading.blocks().comments != o.before.comments)
        if (end_frame || !(o.above || o.parted))
          misplaced.push_back({o.above || o.parted, number,
                               at + "a branch" + of + " ends inside a string or comment"});
      check_place(outer);
      feed(outer);
      reading = BlockState(o.before);
      if (line == end_line) {
        open.pop_back();
        continue;
      }
      if (o.above) return at + "an #else" + of + ", which has one branch";
      if (o.parted) return at + "a second #else" + of;
      o.parted = true;
      continue;
    }
    DirectiveSpan d = directive_span(reading.blocks(), line);
    for (long k = 0; k < -d.low && static_cast<std::size_t>(k) < open.size(); ++k)
      if (open[open.size() - 1 - static_cast<std::size_t>(k)].tool)
        return at + "a scene's directive parts or closes the switch at line " +
               std::to_string(open[open.size() - 1 - static_cast<std::size_t>(k)].line) +
               ": " + std::string(line);
    std::size_t closed = static_cast<std::size_t>(-d.low);
    open.resize(closed < open.size() ? open.size() - closed : 0);
    for (long k = d.low; k < d.change; ++k) open.push_back({});
    for (int f = 0; f < 2; ++f)
      if ((reads >> f & 1) && (f == 0 || end_frame) &&
          expression_in_text(line, frame[f].blocks(), tool))
        return at + "an expression stands in a string at clock " +
               std::to_string(f) + ": " + std::string(line);
    for (int f = 0; f < 2; ++f)
      if (reads >> f & 1) {
        frames[f].push_back({number, line, frame[f].blocks().string, frame[f].blocks().comments});
        read[f] += has_tokens(line);
      }
    reading.feed(line);
    feed(reads);
  }
  // A scene that ends where no directive can stand (inside brackets, a
  // string, ...) leaves no place for the lines of a switch that runs to
  // its end.
  for (const Misplaced& m : misplaced)
    if (reads_on(frames[m.f], m.number) || free_before(ends[m.f], end_line)) return m.why;
  for (const Open& o : open)
    if (o.tool) return "the switch at output line " + std::to_string(o.line) + " has no #end";
  return {};
}

}  // namespace

FrameCheck check_frames(std::string_view start, std::string_view end, std::string_view output,
                        std::string_view clock, bool end_frame) {
  const ToolText tool(clock);
  const Scene scenes[2] = {read_scene(start), read_scene(end)};
  for (const Scene& s : scenes) {
    if (std::string why = ambiguity(s, tool); !why.empty())
      return {FrameVerdict::skipped, why};
    // POV-Ray reads no such scene: no frame made from it could be whole.
    if (s.after.in_text())
      return {FrameVerdict::skipped, "a scene ends inside a string or a comment"};
  }
  if (scenes[0].marked) {
    if (output.substr(0, byte_order_mark.size()) != byte_order_mark)
      return {FrameVerdict::failed, "the output has no byte-order mark, the start scene has"};
    output.remove_prefix(byte_order_mark.size());
  }
  std::vector<Taken> frames[2];
  const Blocks ends[2] = {scenes[0].after, scenes[1].after};
  std::size_t lines[2] = {0, 0};
  for (int s = 0; s < 2; ++s)
    for (const std::string& l : scenes[s].lines) lines[s] += has_tokens(l);
  if (std::string why = split_frames(output, tool, ends, lines, end_frame, frames); !why.empty())
    return {FrameVerdict::failed, why};
  for (int c = 0; c < (end_frame ? 2 : 1); ++c)
    if (std::string why = compare_frame(frames[c], scenes[c], c, tool); !why.empty())
      return {FrameVerdict::failed, why};
  return {};
}

}  // namespace scenetween

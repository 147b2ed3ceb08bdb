// Fuzzes the morph loop. The first byte picks the read chunk and buffer
// sizes, so line ends, CR LF pairs and long lines fall on every buffer
// edge, where the result must be the same as with large buffers, and (its
// lowest bit) whether every line is merged as a long line is, and (the
// next bit) whether the inputs are read ahead in threads of their own, and
// (the next) whether differing pairs are merged in worker threads. The
// second byte picks the aligner's bounds (its lowest two bits: the
// defaults, or small ones that a search soon passes) and whether (the next
// bit) the end scene is the start scene edited at random, lines removed,
// copied in, split and numbers changed, by a generator seeded from the
// input; else the rest holds two scenes split at the first "\n@@\n".
//
// Every output must hold its switches whole: "#if (clock < 0.5)" or
// "#if (clock >= 0.5)", a branch, "#else" and a branch where the first
// has one, "#end", where the scenes hold none of those lines themselves.
// Read at clock 0 (each switch's branch for that clock, each expression
// as its first number) an output must have the start scene's tokens, and
// at clock 1 the end scene's, numbers by value, unless the tally says a
// start scene's line stands for an end scene's.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "morph/morph.hpp"
#include "morph/switches.hpp"
#include "scene/tokens.hpp"

namespace {

using namespace scenetween;

constexpr std::string_view added_if = "#if (clock >= 0.5)\n";

// The lines of text, line feeds included, one at a time.
bool next_line(std::string_view& text, std::string_view& line) {
  if (text.empty()) return false;
  std::size_t n = text.find('\n');
  n = n == std::string_view::npos ? text.size() : n + 1;
  line = text.substr(0, n);
  text.remove_prefix(n);
  return true;
}

// Whether a scene could give a keyword line of its own: copied, or merged
// from its tokens (text mode drops NUL bytes and carriage returns first).
bool holds_keyword(std::string_view text) {
  std::string plain;
  for (char c : text)
    if (c != '\0' && c != '\r') plain += c;
  return plain.find("#if (clock") != std::string::npos || plain.find("#else") != std::string::npos ||
         plain.find("#end") != std::string::npos;
}

bool marked(std::string_view text) { return text.substr(0, 3) == "\xEF\xBB\xBF"; }

// out without the byte-order mark it has where the start scene has one,
// before the first line.
std::string_view without_mark(std::string_view out) {
  if (marked(out)) out.remove_prefix(3);
  return out;
}

// Whether every keyword line of out stands in a whole switch.
bool switches_whole(std::string_view out) {
  out = without_mark(out);
  int step = 0;  // 0 outside, 1 in the first branch, 2 in the second
  std::string_view line;
  while (next_line(out, line)) {
    if (line == switch_if) {
      if (step != 0) return false;
      step = 1;
    } else if (line == added_if) {
      if (step != 0) return false;
      step = 2;
    } else if (line == switch_else) {
      if (step != 1) return false;
      step = 2;
    } else if (line == switch_end) {
      if (step == 0) return false;
      step = 0;
    }
  }
  return step == 0;
}

bool number_char(char c) { return classify_char(c) == Number; }

// The text of out as clock 0 (end false) or 1 reads it: the branch of
// each switch that the clock takes, and each expression " (a+(b-a)*clock) "
// as a or b; without the mark of a start scene that has one.
std::string at_clock(std::string_view out, bool end, bool mark) {
  std::string kept;
  if (mark) out.remove_prefix(3);
  int branch = 0;  // 0 outside, 1 the start's, 2 the end's
  std::string_view line;
  while (next_line(out, line)) {
    if (line == switch_if) branch = 1;
    else if (line == added_if || line == switch_else) branch = 2;
    else if (line == switch_end) branch = 0;
    else if (branch == 0 || (branch == 2) == end) kept += line;
  }
  std::string r;
  std::size_t i = 0;
  const std::size_t n = kept.size();
  while (i < n) {
    std::size_t p = kept.find(" (", i);
    if (p == std::string::npos) p = n;
    r.append(kept, i, p - i);
    if (p == n) break;
    std::size_t a = p + 2, a_end = a;
    while (a_end < n && number_char(kept[a_end])) ++a_end;
    std::size_t b = a_end + 2, b_end = b + 1;
    while (b_end < n && number_char(kept[b_end]) && kept[b_end] != '-') ++b_end;
    std::string rest = "-" + kept.substr(a, a_end - a) + ")*clock) ";
    if (a_end == a || kept.compare(a_end, 2, "+(") != 0 || b_end > n ||
        kept.compare(b_end, rest.size(), rest) != 0) {
      r += " (";
      i = p + 2;
      continue;
    }
    r += ' ';
    r.append(kept, end ? b : a, end ? b_end - b : a_end - a);
    r += ' ';
    i = b_end + rest.size();
  }
  return r;
}

bool spaced(CharClass c) { return c == Word || c == Number || c == Other; }

// The tokens of a scene as the tool reads it (text mode), or of an output
// as at_clock gives it (scene false), written back to back, a space between two
// words, numbers or others, each number by its value. A '+' right before a
// number is dropped: the walk puts one before the expression of a number
// whose minus subtracts, which may read as a number without one.
std::string canonical(const std::string& text, bool scene = true) {
  StringSource source(text);
  SceneInput in(source);
  SceneLine line;
  std::string_view raw = text;
  std::vector<Token> tokens;
  std::vector<std::string> texts;
  for (;;) {
    if (scene) {
      read_scene_line(in, line);
      if (line.text.empty()) break;
    } else if (!next_line(raw, line.text)) {
      break;
    }
    TokenCursor cursor(line.text);
    Token t;
    while (cursor.next(t)) {
      std::string s(t.text);
      if (t.cls == Number) {
        char* stop = nullptr;
        double v = std::strtod(s.c_str(), &stop);
        if (stop == s.c_str() + s.size() && std::isfinite(v)) {
          char buf[40];
          std::snprintf(buf, sizeof buf, "%.17g", v == 0 ? 0.0 : v);
          s = buf;
        }
      }
      tokens.push_back(t);
      texts.push_back(s);
    }
  }
  std::string s;
  CharClass last = Blank;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (texts[i] == "+" && i + 1 < tokens.size() && tokens[i + 1].cls == Number) continue;
    if (spaced(last) && spaced(tokens[i].cls)) s += ' ';
    s += texts[i];
    last = tokens[i].cls;
  }
  return s;
}

// The start scene edited at random: lines removed, lines copied in before
// others, lines split in two, digits changed.
std::string edited(std::string_view text, std::uint32_t seed) {
  std::vector<std::string_view> lines;
  std::string_view line;
  for (std::string_view t = text; next_line(t, line);) lines.push_back(line);
  std::minstd_rand rng(seed);
  std::string out;
  for (std::string_view l : lines) {
    switch (rng() % 12) {
      case 0:
        break;
      case 1:
        out += lines[rng() % lines.size()];
        if (!out.empty() && out.back() != '\n') out += '\n';
        out += l;
        break;
      case 2: {
        std::size_t at = l.empty() ? 0 : rng() % l.size();
        out += l.substr(0, at);
        out += '\n';
        out += l.substr(at);
        break;
      }
      case 3:
      case 4: {
        std::string s(l);
        for (char& c : s)
          if (c >= '0' && c <= '9') {
            c = static_cast<char>('0' + (c - '0' + 1 + rng() % 8) % 10);
            break;
          }
        out += s;
        break;
      }
      default:
        out += l;
    }
  }
  return out;
}

AlignBounds bounds_of(unsigned pick) {
  AlignBounds b;
  switch (pick % 4) {
    case 1:
      b.window_lines = 4;
      b.window_bytes = 64;
      b.unaligned_lines = 3;
      break;
    case 2:
      b.edits = 3;
      b.unaligned_lines = 2;
      b.slide = 1;
      break;
    case 3:
      b.confirm = 1;
      b.slide = 0;
      break;
  }
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::size_t chunk = 1 + data[0] % 17;
  std::size_t buffer = 1 + (data[0] >> 4) * 5;
  const AlignBounds bounds = bounds_of(data[1]);
  std::string all(reinterpret_cast<const char*>(data + 2), size - 2);
  std::string first, second;
  if (data[1] & 4) {
    std::uint32_t seed = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) seed = (seed ^ data[i]) * 16777619u;
    first = all;
    second = edited(all, seed);
  } else {
    std::size_t split = all.find("\n@@\n");
    first = all.substr(0, split);
    second = split == std::string::npos ? std::string() : all.substr(split + 4);
  }

  // Small buffers must not change a byte of what is written.
  // Nor must lines whose tokens are counted and then read again one by one
  // (as long lines are) in place of being stored.
  MorphTally tally;
  auto morph = [&](std::size_t c, std::size_t b, std::size_t stored_line_max, bool ahead,
                   unsigned workers) {
    StringSource s1(first, c), s2(second, c);
    SceneInput in1(s1, b), in2(s2, b);
    if (ahead) {
      in1.read_in_background();
      in2.read_in_background();
    }
    std::string out_text, console_text;
    {
      Writer out(&out_text), console(&console_text);
      TokenList l1, l2;
      tally = run_morph(in1, in2, &out, l1, l2, console, {}, stored_line_max, workers, bounds);
      out.flush();
      console.flush();
    }
    if (!holds_keyword(first) && !holds_keyword(second)) {
      if (!switches_whole(out_text)) __builtin_trap();
      bool mark = marked(first);
      if (tally.kept == 0 &&
          (canonical(at_clock(out_text, false, mark), false) != canonical(first) ||
           canonical(at_clock(out_text, true, mark), false) != canonical(second)))
        __builtin_trap();
    }
    return out_text + "\n@console@\n" + console_text;
  };
  std::size_t stored_line_max = data[0] & 1 ? 0 : default_stored_line_max;
  if (morph(chunk, buffer, stored_line_max, data[0] & 2, data[0] & 4 ? 2 : 0) !=
      morph(1 << 20, 1 << 18, default_stored_line_max, false, 0))
    __builtin_trap();
  return 0;
}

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
// input; else the rest holds two scenes split at the first "\n@@\n"; and
// (the bit after) whether the expressions and switches follow a name of
// their own, tween, in place of POV-Ray's clock.
//
// Both runs take notes; their output, console and notes must be the same.
// Every output, where both scenes were read whole, must pass
// check_frames() (frames.hpp): its switches nest whole, and read at clock
// 0 it holds the start scene, at clock 1 the end scene, unless the tally
// says that a start scene's line stands for an end scene's (then clock 0
// alone). The tally's kept lines and the notes that say so must agree. A
// failure names what failed and shows both scenes as C string literals.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/frames.hpp"
#include "morph/morph.hpp"
#include "scene/line_reader.hpp"
#include "scene/tokens.hpp"
#include "scene/writer.hpp"

namespace {

using namespace scenetween;

// The lines of text, line feeds included, one at a time.
bool next_line(std::string_view& text, std::string_view& line) {
  if (text.empty()) return false;
  std::size_t n = text.find('\n');
  n = n == std::string_view::npos ? text.size() : n + 1;
  line = text.substr(0, n);
  text.remove_prefix(n);
  return true;
}

// Whether the notes say that a start scene's line or lines stand for the
// end scene's.
bool notes_keep(std::string_view notes) {
  return notes.find("the start scene's line is kept") != std::string_view::npos ||
         notes.find("the start scene's lines stand") != std::string_view::npos;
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

// text as a C string literal, for the report of a failure.
std::string literal(std::string_view text) {
  std::string s = "\"";
  for (unsigned char c : text) {
    if (c == '\\' || c == '"') {
      s += '\\';
      s += static_cast<char>(c);
    } else if (c == '\n') {
      s += "\\n";
    } else if (c < 32 || c > 126) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      s += buf;
    } else {
      s += static_cast<char>(c);
    }
  }
  return s + '"';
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

  const bool named = data[1] & 8;
  const ClockText clock = named ? ClockText("tween", {}) : ClockText();

  // Small buffers must not change a byte of what is written.
  // Nor must lines whose tokens are counted and then read again one by one
  // (as long lines are) in place of being stored.
  auto morph = [&](std::size_t c, std::size_t b, std::size_t stored_line_max, bool ahead,
                   unsigned workers, bool check) {
    StringSource s1(first, c), s2(second, c);
    SceneInput in1(s1, b), in2(s2, b);
    if (ahead) {
      in1.read_in_background();
      in2.read_in_background();
    }
    std::string out_text, console_text, notes_text;
    MorphTally tally;
    {
      Writer out(&out_text), console(&console_text), err(&notes_text);
      Notes notes{&err, {"a.pov", "b.pov"}};
      TokenList l1, l2;
      tally = run_morph(in1, in2, &out, l1, l2, console, notes, stored_line_max, workers,
                        bounds, clock);
      out.flush();
      console.flush();
      err.flush();
    }
    if (check && !in1.error() && !in2.error()) {
      FrameCheck r = check_frames(first, second, out_text, named ? "tween" : "clock",
                                  tally.kept == 0);
      if ((tally.kept > 0) != notes_keep(notes_text))
        r = {FrameVerdict::failed, "kept " + std::to_string(tally.kept) + ", but the notes:\n" +
                                       notes_text};
      if (r.verdict == FrameVerdict::failed) {
        std::fprintf(stderr, "%s\nstart %s\nend %s\nclock %s\n--- output:\n%s--- notes:\n%s",
                     r.why.c_str(), literal(first).c_str(), literal(second).c_str(),
                     named ? "tween" : "clock", out_text.c_str(), notes_text.c_str());
        __builtin_trap();
      }
    }
    return out_text + "\n@console@\n" + console_text + "\n@notes@\n" + notes_text;
  };
  std::size_t stored_line_max = data[0] & 1 ? 0 : default_stored_line_max;
  if (morph(chunk, buffer, stored_line_max, data[0] & 2, data[0] & 4 ? 2 : 0, true) !=
      morph(1 << 20, 1 << 18, default_stored_line_max, false, 0, false))
    __builtin_trap();
  return 0;
}

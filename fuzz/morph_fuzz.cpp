// Fuzzes the morph loop: the input holds two scenes split at the first
// "\n@@\n"; its first byte picks the read chunk and buffer sizes, so line
// ends, CR LF pairs and long lines fall on every buffer edge, where the
// result must be the same as with large buffers, and (its lowest bit)
// whether every line is merged as a long line is, and (the next bit)
// whether the inputs are read ahead in threads of their own, and (the
// next) whether differing pairs are merged in worker threads. Every output
// must hold its switches whole: "#if (clock < 0.5)", a branch, "#else", a
// branch, "#end", where the scenes hold none of those lines themselves.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "morph/morph.hpp"
#include "morph/switches.hpp"
#include "scene/tokens.hpp"

namespace {

using scenetween::switch_else;
using scenetween::switch_end;
using scenetween::switch_if;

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

// Whether every keyword line of out stands in a whole switch.
bool switches_whole(std::string_view out) {
  if (out.substr(0, 3) == "\xEF\xBB\xBF") out.remove_prefix(3);  // the mark, before the first line
  int step = 0;  // 0 outside, 1 in the first branch, 2 in the second
  std::string_view line;
  while (next_line(out, line)) {
    if (line == switch_if) {
      if (step != 0) return false;
      step = 1;
    } else if (line == switch_else) {
      if (step != 1) return false;
      step = 2;
    } else if (line == switch_end) {
      if (step != 2) return false;
      step = 0;
    }
  }
  return step == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace scenetween;
  if (size == 0) return 0;
  std::size_t chunk = 1 + data[0] % 17;
  std::size_t buffer = 1 + (data[0] >> 4) * 5;
  std::string all(reinterpret_cast<const char*>(data + 1), size - 1);
  std::size_t split = all.find("\n@@\n");
  std::string first = all.substr(0, split);
  std::string second = split == std::string::npos ? std::string() : all.substr(split + 4);

  // Small buffers must not change a byte of what is written.
  // Nor must lines whose tokens are counted and then read again one by one
  // (as long lines are) in place of being stored.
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
      run_morph(in1, in2, &out, l1, l2, console, {}, stored_line_max, workers);
      out.flush();
      console.flush();
    }
    if (!holds_keyword(first) && !holds_keyword(second) && !switches_whole(out_text))
      __builtin_trap();
    return out_text + "\n@console@\n" + console_text;
  };
  std::size_t stored_line_max = data[0] & 1 ? 0 : default_stored_line_max;
  if (morph(chunk, buffer, stored_line_max, data[0] & 2, data[0] & 4 ? 2 : 0) !=
      morph(1 << 20, 1 << 18, default_stored_line_max, false, 0))
    __builtin_trap();
  return 0;
}

// Fuzzes the morph loop: the input holds two scenes split at the first
// "\n@@\n"; its first byte picks the read chunk and buffer sizes, so line
// ends, CR LF pairs and long lines fall on every buffer edge, where the
// result must be the same as with large buffers, and (its lowest bit)
// whether every line is merged as a long line is, and (the next bit)
// whether the inputs are read ahead in threads of their own, and (the
// next) whether differing pairs are merged in worker threads.
#include <cstddef>
#include <cstdint>
#include <string>

#include "morph/morph.hpp"
#include "scene/tokens.hpp"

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
      run_morph(in1, in2, &out, l1, l2, console, stored_line_max, workers);
    }
    return out_text + "\n@console@\n" + console_text;
  };
  std::size_t stored_line_max = data[0] & 1 ? 0 : default_stored_line_max;
  if (morph(chunk, buffer, stored_line_max, data[0] & 2, data[0] & 4 ? 2 : 0) !=
      morph(1 << 20, 1 << 18, default_stored_line_max, false, 0))
    __builtin_trap();
  return 0;
}

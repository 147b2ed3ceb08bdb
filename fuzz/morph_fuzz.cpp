// Fuzzes the morph loop: the input holds two scenes split at the first
// "\n@@\n"; its first byte picks the read chunk and buffer sizes, so line
// ends, CR LF pairs and long lines fall on every buffer edge, where the
// result must be the same as with large buffers.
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
  auto morph = [&](std::size_t c, std::size_t b) {
    StringSource s1(first, c), s2(second, c);
    SceneInput in1(s1, b), in2(s2, b);
    std::string out_text, console_text;
    {
      Writer out(&out_text), console(&console_text);
      TokenList l1, l2;
      run_morph(in1, in2, &out, l1, l2, console);
    }
    return out_text + "\n@console@\n" + console_text;
  };
  if (morph(chunk, buffer) != morph(1 << 20, 1 << 18)) __builtin_trap();
  return 0;
}

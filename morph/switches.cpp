/*
 * Judges whether a pair of lines may become a switch, and writes the pair as that switch or as the
 * start's line alone; the writer takes the verdict as a flag and checks nothing itself.
 */
#include "morph/switches.hpp"

namespace scenetween {
namespace {

void put_line(Writer& out, std::string_view line) {
  out.put(line);
  // Without its line feed a scene's last line would run into the #else or #end written next.
  if (!line.empty() && line.back() != '\n') out.put('\n');
}

}  // namespace

void put_whole_lines(Writer& out, std::string_view line1, std::string_view line2, bool allowed,
                     const ClockText& clock) {
  if (!allowed) {
    put_line(out, line1);
    return;
  }
  out.put(clock.switch_if);
  put_line(out, line1);
  out.put(switch_else);
  put_line(out, line2);
  out.put(switch_end);
}

bool switch_allowed(const Blocks& before, std::string_view line1, std::string_view line2) {
  if (!before.free() || holds_block_directive(line1) || holds_block_directive(line2)) return false;
  for (std::string_view line : {line1, line2}) {
    // Most lines hold no byte that can change free blocks: they leave them
    // as they found them.
    const char* end = line.data() + line.size();
    if (find_block_byte(line.data(), end, before.value == Blocks::Value::braced) == end) continue;
    // Each line gets its own copy of before, so what line1 opens does not count against line2.
    BlockState after(before);
    after.feed(line);
    if (!after.blocks().free()) return false;
  }
  return true;
}

}  // namespace scenetween

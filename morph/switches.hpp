// Where a switch may stand: the lines that POV-Ray lets a pair of lines be
// written as "#if (clock < 0.5)" / start / "#else" / end / "#end".
#pragma once

#include <cstddef>
#include <string_view>

#include "scene/blocks.hpp"

namespace scenetween {

// The four lines around the two branches of a switch.
inline constexpr std::string_view switch_if = "#if (clock < 0.5)\n";
inline constexpr std::string_view switch_else = "#else\n";
inline constexpr std::string_view switch_end = "#end\n";

// Whether line holds a directive that opens, parts or closes a block
// (#if, #else, #end, #while, #macro, ...), outside strings and comments.
// A switch around such a line would close the wrong block.
bool holds_block_directive(std::string_view line);

// Whether a pair of lines, where the start scene has left before open, may
// be written as a switch: neither line holds a block directive, and
// neither stands inside, opens or closes brackets or an initializer across
// lines.
bool switch_allowed(const Blocks& before, std::string_view line1, std::string_view line2);

}  // namespace scenetween

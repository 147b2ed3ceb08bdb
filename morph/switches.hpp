// Where a switch may stand: the lines that POV-Ray lets a pair of lines be
// written as "#if (clock < 0.5)" / start / "#else" / end / "#end".
#pragma once

#include <cstddef>
#include <string_view>

#include "morph/clock.hpp"
#include "scene/blocks.hpp"
#include "scene/directives.hpp"
#include "scene/writer.hpp"

namespace scenetween {

// The four lines around the two branches of a switch that follows
// POV-Ray's clock (ClockText has the first for another name, and that of
// a switch of added lines alone).
inline constexpr std::string_view switch_if = "#if (clock < 0.5)\n";
inline constexpr std::string_view switch_else = "#else\n";
inline constexpr std::string_view switch_end = "#end\n";

// Writes a pair of lines as read, whole: where allowed, a switch of both
// (a missing line, empty, is an empty branch), else the start's line alone.
// A branch gets a line feed where its line has none. The switch follows
// clock's name.
void put_whole_lines(Writer& out, std::string_view line1, std::string_view line2, bool allowed,
                     const ClockText& clock = standard_clock());

// Whether a pair of lines, where the start scene has left before open, may
// be written as a switch: neither line holds a block directive, and
// neither stands inside, opens or closes brackets or an initializer across
// lines.
bool switch_allowed(const Blocks& before, std::string_view line1, std::string_view line2);

}  // namespace scenetween

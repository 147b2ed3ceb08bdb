// Generated pairs of small POV-Ray scenes for the frame check: a start
// scene of a camera, a light and a mix of objects, declarations (numbers,
// vectors, layered textures, strings, arrays over one or many lines),
// macros and their calls, #for and #while loops, #if ... #else ... #end,
// comments across lines and the six lists whose items are counted (lathe,
// sor, polygon, prism, sphere_sweep, mesh2), and an end scene made from it
// by edits: numbers nudged, a colour changed, a name changed, blocks added,
// removed or moved, lines split and joined, list items added or removed
// with their counts, a texture layer added or removed, an object turned
// into a layer of the texture declared before it. The start scene may be
// edited too. The same seed gives the same pair on every platform.
#pragma once

#include <cstdint>
#include <string>

namespace scenetween::testing {

struct ScenePair {
  std::string start, end;
  std::string edits;  // the edits made, as "start: ...; end: ...", for reports
};

ScenePair generate_pair(std::uint64_t seed);

}  // namespace scenetween::testing

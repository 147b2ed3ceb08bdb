// The rest of both scenes after a pair whose token counts differ: aligned
// line by line (align.hpp), so that what follows an added, removed or
// split line is merged again.
#pragma once

#include "morph/align.hpp"
#include "morph/merger.hpp"

namespace scenetween {

// Writes the rest of the start scene (from start) and of the end scene
// (from end) through merger, which resume_quietly() has readied, and
// returns the tally of the whole run. from is where the rests begin: the
// numbers of their first lines and the blocks the start scene leaves open
// there; end_before the blocks the end scene leaves open there.
//
// A pair of matching lines is merged as the walk merges a pair, with
// nothing on the console. Between matches, a gap: its lines of the start
// scene and of the end scene are paired as switches while both have lines,
// then each line left is a removed one, "#if (clock < 0.5)" / line /
// "#end", or an added one, "#if (clock >= 0.5)" / line / "#end". Lines
// without tokens switch with nothing: in a gap the end scene's stand as
// they are. Where a switch cannot stand (a block directive, or where
// either scene has brackets or an array initializer open), a gap whose
// block directives balance in each scene, between points where both
// scenes are free, is one switch of all its lines; else the switch widens
// to the stretch of both scenes between the points around the gap where
// both are free and their block directives balance. What lies after the
// last such point is held (bounds' window again, per scene) until the
// stretch ends; past that bound, where it was not held, or where the
// scenes end before their block directives balance, the start scene's
// lines of the gap stand (counted as kept). Each gap, stretch and run of
// unaligned pairs gets one note. The switches follow merger's clock.
MorphTally write_tail(Merger& merger, LineSource& start, LineSource& end, const PairPlace& from,
                      const Blocks& end_before, const Notes& notes,
                      const AlignBounds& bounds = {});

}  // namespace scenetween

// The morph loop: two versions of a scene walked in step.
#pragma once

#include "scene/tokens.hpp"

namespace scenetween {

// Copies lines that are equal in both inputs to out and merges lines that
// differ token by token, writing each pair of differing numbers a, b as
// " (a+(b-a)*clock) ". out may be null: then the loop only reports. Every
// interpolation and every mismatch is reported on console. Returns when an
// input ends or a pair of lines has different token counts.
//
// A line longer than stored_line_max bytes keeps no token list (40 bytes a
// token, many times its text): its tokens are counted, then read again one
// by one as the pair is merged, so memory follows the length of the line.
// The result is the same either way.
//
// With workers, differing pairs are merged in that many threads, a batch
// of lines at a time, while the caller's thread reads on. The output and
// the console are the same, but the inputs may be read past the pair that
// ends the run: for files, not for pipes or terminals, whose reads can
// wait for ever.
constexpr std::size_t default_stored_line_max = 1 << 14;
void run_morph(SceneInput& in1, SceneInput& in2, Writer* out,
               TokenList& list1, TokenList& list2, Writer& console,
               std::size_t stored_line_max = default_stored_line_max, unsigned workers = 0);

}  // namespace scenetween

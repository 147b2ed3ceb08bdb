// The morph loop: two versions of a scene walked in step.
#pragma once

#include "scene/tokens.hpp"

namespace scenetween {

// Copies lines that are equal in both inputs to out and merges lines that
// differ token by token, writing each pair of differing numbers a, b as
// " (a+(b-a)*clock) ". out may be null: then the loop only reports. Every
// interpolation and every mismatch is reported on console. Returns when an
// input ends or a pair of lines has different token counts.
void run_morph(SceneInput& in1, SceneInput& in2, Writer* out,
               TokenList& list1, TokenList& list2, Writer& console);

}  // namespace scenetween

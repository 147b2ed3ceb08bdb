// What the output follows for --at, --ease and --clock.
#pragma once

#include "app/command_line.hpp"
#include "morph/clock.hpp"

namespace scenetween {

// The clock text of timing. Without --at or --ease, its clock (POV-Ray's,
// or --clock's name) stands in the expressions and switches as it is.
// With either, they follow scenetween_clock, which the output declares as
// the eased local time of the move, held in [0, 1]:
//   u = min(max((clock-T0)/(T1-T0),0),1), then u, u*u, u*(2-u) or
//   u*u*(3-2*u)
// with T0 and T1 written as the decimals of the single-precision values
// that POV-Ray's clock takes, so that at the frame whose clock is T1 the
// quotient is 1 exactly.
ClockText clock_text(const Timing& timing);

// The shortest decimal that reads as the double of t, which is t exactly:
// POV-Ray reads a scene's numbers as doubles and its clock as a float.
std::string decimal(float t);

}  // namespace scenetween

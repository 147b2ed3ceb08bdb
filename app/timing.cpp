#include "app/timing.hpp"

#include <charconv>
#include <string>

namespace scenetween {
namespace {


// x - t, written as x+|t| where t is negative.
std::string minus(const std::string& x, float t) {
  return t < 0 ? x + "+" + decimal(-t) : x + "-" + decimal(t);
}

}  // namespace

// The shortest decimal that reads as the double of t, which is t exactly:
// POV-Ray reads a scene's numbers as doubles and its clock as a float.
std::string decimal(float t) {
  if (t == 0) return "0";  // -0 too
  char text[32];
  auto r = std::to_chars(text, text + sizeof text, static_cast<double>(t));
  return std::string(text, r.ptr);
}

ClockText clock_text(const Timing& timing) {
  if (!timing.shaped) return timing.clock == "clock" ? ClockText() : ClockText(timing.clock, {});
  const std::string& clock = timing.clock;
  const float t0 = timing.t0, t1 = timing.t1;
  std::string u = "min(max(";
  if (t0 == 0) {
    u += clock;
    if (t1 != 1) {
      u += '/';
      u += decimal(t1);
    }
  } else {
    u += '(';
    u += minus(clock, t0);
    u += ")/(";
    u += minus(decimal(t1), t0);
    u += ')';
  }
  u += ",0),1)";
  std::string eased;
  switch (timing.ease) {
    case Ease::linear: eased = u; break;
    case Ease::in: eased = u + "*" + u; break;
    case Ease::out: eased = u + "*(2-" + u + ")"; break;
    case Ease::in_out: eased = u + "*" + u + "*(3-2*" + u + ")"; break;
  }
  return ClockText("scenetween_clock", "#declare scenetween_clock = " + eased + ";\n");
}

}  // namespace scenetween

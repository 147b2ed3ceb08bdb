// Text around a circle, made by a macro whose arguments span lines: POV-Ray
// takes no directive among them, so the edited string switches the whole
// call; the other edits move and switch.
#version 3.7;
#include "colors.inc"
#include "shapes.inc"
global_settings { assumed_gamma 1.0 }
camera { location <0, 0, -8> look_at <0, 0, 0> }
light_source { <0, 5, -10> color White }

object { Circle_Text("timrom.ttf",
    "SCENETWEEN", 0.8, 0, 0.1,
    2, 1, Align_Center, -90)
  rotate -90 * x
  pigment { color Red }
}
sphere { <0, 0, 1>, 1 pigment { color Blue } }

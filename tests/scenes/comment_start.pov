// A /* */ comment over several lines, where POV-Ray takes no directive:
// an edited colour word on the line that opens it switches the whole
// comment with it, whose numbers still move; the edited lines after it
// switch.
#version 3.7;
#include "colors.inc"
global_settings { assumed_gamma 1.0 }
camera { location <0, 1, -7> look_at <0, 0.5, 0> }
light_source { <0, 5, -10> color White }

sphere { <-2, 0.5, 0>, 0.6 pigment { color Red } } /* the left ball;
  the middle one was Green, /* nested */ and
  #if (1) this is no directive #end
*/
sphere { <0, 0.5, 0>, 0.6 pigment { color Green } }
box { <-3, -1, 1>, <3, -0.8, 3> pigment { color Yellow } }

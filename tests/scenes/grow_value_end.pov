// A word edited in a declared value that spans lines: the switch takes
// the whole declaration, whose numbers still glide.
#version 3.7;
#include "colors.inc"
global_settings { assumed_gamma 1.0 }
camera { location <0, 1.5, -6> look_at <0, 0.5, 0> }
light_source { <2, 5, -6> color White }
plane { y, 0 pigment { color Gray50 } }

#declare R = 0.3
  + 0.25 * pi;
sphere { <0, R, 0>, R pigment { color Red } }

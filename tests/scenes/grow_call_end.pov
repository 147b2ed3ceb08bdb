// A word edited in a macro call whose arguments span lines: the switch
// takes the whole call, whose numbers still glide.
#version 3.7;
#include "colors.inc"
global_settings { assumed_gamma 1.0 }
camera { location <0, 1.5, -6> look_at <0, 0.5, 0> }
light_source { <2, 5, -6> color White }
plane { y, 0 pigment { color Gray50 } }

#macro Ball(P, C)
  sphere { P, 0.6 pigment { color C } }
#end
Ball(
  <-1, 0.6, 0>,
  Blue
)
box { <0.6, 0, -0.4>, <1.4, 0.8, 0.4> pigment { color Green } }

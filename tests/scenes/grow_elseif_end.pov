// A word edited in an #elseif condition: the switch takes the whole
// #if ... #end, whose numbers still glide.
#version 3.7;
#include "colors.inc"
global_settings { assumed_gamma 1.0 }
camera { location <0, 1.5, -6> look_at <0, 0.5, 0> }
light_source { <2, 5, -6> color White }
plane { y, 0 pigment { color Gray50 } }

#declare Big = on;
#declare Wide = off;
#if (0)
  sphere { <0, 0.3, 0>, 0.3 pigment { color Green } }
#elseif (Wide)
  sphere { <0, 0.7, 0>, 0.7 pigment { color Red } }
#else
  box { <-1.2, 0, -0.4>, <1.2, 0.9, 0.4> pigment { color Blue } }
#end

// A loop's condition edited in a word, the token counts the same: the
// switch takes the whole loop, whose numbers still glide.
#version 3.7;
#include "colors.inc"
global_settings { assumed_gamma 1.0 }
camera { location <0, 1.5, -6> look_at <0, 0.5, 0> }
light_source { <2, 5, -6> color White }
plane { y, 0 pigment { color Gray50 } }

#declare N = 2;
#declare I = 0;
#while (I < 3)
  sphere { <I * 1.5 - 1.5, 0.5, 0>, 0.5 pigment { color Green } }
  #declare I = I + 1;
#end

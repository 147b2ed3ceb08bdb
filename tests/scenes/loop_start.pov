// A row of spheres made in a loop, whose body gains a token on one line:
// the comparison ends there, and the rest switches line against line.
#version 3.7;
#include "colors.inc"
global_settings { assumed_gamma 1.0 }
camera { location <0, 1, -7> look_at <0, 0.5, 0> }
light_source { <0, 5, -10> color White }

#declare I = 0;
#while (I < 5)
  sphere { <I - 2, 0.4, 0>, 0.35
    pigment { color Red }
  }
  #declare I = I + 1;
#end
plane { y, -0.5 pigment { color rgb <0.8, 0.8, 0.7> } }

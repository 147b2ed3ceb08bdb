// A colour word edited in an array initializer over several lines: the
// switch takes the whole declaration, whose numbers still glide.
#version 3.7;
#include "colors.inc"
global_settings { assumed_gamma 1.0 }
camera { location <0, 1.5, -6> look_at <0, 0.5, 0> }
light_source { <2, 5, -6> color White }
plane { y, 0 pigment { color Gray50 } }

#declare C = array[3] {
  Yellow,
  rgb <0.1, 0.5, 0.9>,
  Blue
}
#declare I = 0;
#while (I < 3)
  sphere { <I * 1.5 - 1.5, 0.5, 0>, 0.6 pigment { color C[I] } }
  #declare I = I + 1;
#end

// Colours in an array initializer over several lines, where POV-Ray takes
// no directive: an edited colour word there switches the whole
// declaration, in which the numbers still move.
#version 3.7;
#include "colors.inc"
global_settings { assumed_gamma 1.0 }
camera { location <0, 1, -7> look_at <0, 0.5, 0> }
light_source { <0, 5, -10> color White }

#declare Colours = array[3] {
  Red,
  rgb <0.9, 0.2, 1>, Orange,
}
#declare I = 0;
#while (I < 3)
  sphere { <I * 2 - 2, 0.5, 0>, 0.6 pigment { color Colours[I] } }
  #declare I = I + 1;
#end
box { <-3, -1, 1>, <3, -0.8, 3> pigment { color Magenta } }

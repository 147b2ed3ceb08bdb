// A text object and words in a row: the spaces of the string and the
// spaces between words and numbers must survive a merged line.
#version 3.7;
#include "colors.inc"
global_settings { assumed_gamma 1.0 }
camera { location <0, 0.5, -6> look_at <0, 0.5, 0> }
light_source { <0, 5, -10> color White }
#declare Seed = seed(7);

text { ttf "timrom.ttf" "target:  enemy base" 0.2, 0 pigment { color rgb <1, 0.8, 0> } finish { ambient 0.2 diffuse 0.6 specular 0.4 roughness 0.01 } translate <-2.5, 0, 0> }
sphere { <rand(Seed) -0.5, rand(Seed) -0.75, 1>, 0.4 pigment { color Red } }  // the minus subtracts
box { <-3, -1.5, 2>, <3, -1.3, 4> pigment { color rgb <0.5, 0.5, 0.5> } rotate -15 * x }

// A box and a ball; the end scene adds a cone before the box, and the ball moves.
#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { location <0, 1.5, -5> look_at <0, 1, 0> }
light_source { <-2, 4, -3> color rgb <1, 1, 1> }
plane { y, 0 pigment { color rgb <0.8, 0.8, 0.8> } }
cone { <1.5, 0, 1>, 0.5, <1.5, 1.5, 1>, 0 pigment { color rgb <0.3, 0.8, 0.3> } }
box { <-2, 0, 1>, <-1, 1, 2> pigment { color rgb <0.2, 0.2, 1> } }
sphere { <1, 1, 0>, 0.5 pigment { color rgb <1, 0.2, 0.2> } }

// A flag compared with a number: between the ends it would equal
// neither.
#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { location <0, 1, -6> look_at <0, 0.5, 0> }
light_source { <-3, 6, -5> color rgb <1, 1, 1> }

#declare Flag = 0;
#if (Flag = 1) sphere { <0, 0.5, 0>, 0.8 pigment { color rgb <1, 0.5, 0.2> } } #end
box { <-2, -0.2, -1>, <2, 0, 1> pigment { color rgb 0.8 } }

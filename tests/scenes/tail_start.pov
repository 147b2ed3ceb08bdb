// A ball and a cone; the files end without a line feed.
#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { location <0, 1.5, -5> look_at <0, 1, 0> }
light_source { <-2, 4, -3> color rgb <1, 1, 1> }
cone { <1.5, 0, 0>, 0.6, <1.5, 1.5, 0>, 0 pigment { color rgb <0.3, 0.8, 0.3> } }
sphere { <-1, 1, 0>, 0.5 pigment { color rgb <1, 0.2, 0.2> } finish { phong 0.9 } }
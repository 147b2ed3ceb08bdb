// A string that spans lines, edited on the line that opens it: the switch
// takes the whole declaration, whose numbers still glide.
#version 3.7;
#include "colors.inc"
global_settings { assumed_gamma 1.0 }
camera { location <0, 1.5, -6> look_at <0, 0.5, 0> }
light_source { <2, 5, -6> color White }
plane { y, 0 pigment { color Gray50 } }

#declare Depth = 0.5; #declare S = "xy
cd";
text { ttf "timrom.ttf" S Depth, 0 pigment { color Red } translate <-0.8, 0.3, 0> }

// Names that hold digits, a number with an exponent and a string with an
// escaped quote and two spaces, all unchanged, on lines whose other numbers
// move: the merged lines must keep them as they stand.
#version 3.7;
#include "colors.inc"
#include "golds.inc"
global_settings { assumed_gamma 1.0 }
camera { location <0, 0.5, -6> look_at <0, 0.5, 0> }
light_source { <0, 5, -10> color White }

text { ttf "timrom.ttf" "say \"hi  there\"" 0.4, 0 pigment { color Gray80 } translate <-2.4, 1.5, 0> }
sphere { <-1.5, 0.2, 0>, 0.7 pigment { color Gray20 } finish { ambient 0.2 } translate <0, 1.5e-1, 0> }
box { <0.5, -0.5, 0>, <1.5, 0.5, 1> texture { T_Gold_1A } scale 2E-1*5 rotate 45*y }

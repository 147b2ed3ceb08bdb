// Edits no number can carry: a digit texture renumbered, a text changed,
// a colour name swapped for one with digits (a different token count),
// and a line after that.
#version 3.7;
#include "colors.inc"
#include "stones.inc"
global_settings { assumed_gamma 1.0 }
camera { location <0, 1, -6> look_at <0, 0.5, 0> }
light_source { <0, 5, -10> color White }

box { <-3, -1.5, 1>, <3, -1.3, 4> texture { T_Stone11 } }
sphere { <-1.5, 0.5, 0>, 0.7 pigment { color rgb <0.2, 0.4, 1> } }
text { ttf "timrom.ttf" "POV-Ray" 0.2, 0 pigment { color Red } translate <-1, 1.6, 0> }
cylinder { <1, -1, 0>, <1.5, 1, 0>, 0.3
  pigment { color White }
}
cone { <2.2, -1, 0>, 0.5, <2.2, 0.5, 0>, 0 pigment { color Yellow } }

// A colour word edited on a line that opens a /* */ comment: the switch
// takes the stretch to the comment's end, whose numbers still glide.
#version 3.7;
#include "colors.inc"
global_settings { assumed_gamma 1.0 }
camera { location <0, 1.5, -6> look_at <0, 0.5, 0> }
light_source { <2, 5, -6> color White }
plane { y, 0 pigment { color Gray50 } }

sphere { <-0.8, 0.9, 0>, 0.5 pigment { color Green } } /* the left ball,
  and the right one below
*/
sphere { <0.8, 0.5, 0>, 0.5 pigment { color Blue } }

// An edit in the second layer of a declared layered texture: the switch
// takes the whole declaration, whose numbers still glide.
#version 3.7;
#include "colors.inc"
global_settings { assumed_gamma 1.0 }
camera { location <0, 1.5, -6> look_at <0, 0.5, 0> }
light_source { <2, 5, -6> color White }
plane { y, 0 pigment { color Gray50 } }

#declare T =
  texture { pigment { color Red } finish { diffuse 0.8 } }
  texture { pigment { checker color Clear color Blue scale 0.4 } finish { specular 1 } }
sphere { <0, 0.8, 0>, 0.8 texture { T } }

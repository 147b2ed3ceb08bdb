// A colour word edited in a macro's body, the macro called inside another
// call's round brackets: the switch takes the whole definition, whose
// numbers still glide.
#version 3.7;
#include "colors.inc"
global_settings { assumed_gamma 1.0 }
camera { location <0, 1.5, -6> look_at <0, 0.5, 0> }
light_source { <2, 5, -6> color White }
plane { y, 0 pigment { color Gray50 } }

#macro Tint(K)
  #local Glow = <0, 0, 0.1>;
  K * Red + Glow
#end
#macro Ball(P, C)
  sphere { P, 0.6 pigment { color C } }
#end
Ball(<-0.8, 0.6, 0>, Tint(1))
Ball(<0.8, 0.6, 0>, Tint(0.5))

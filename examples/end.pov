// scenetween example: the end of the animation (clock = 1).
#version 3.7;
#include "colors.inc"

global_settings { assumed_gamma 1.0 }

camera {
  location <0, 2.5, -7>
  look_at  <0, 0.8, 0>
  angle 50
}

light_source { <-6, 9, -6> color rgb <1, 1, 1> }
light_source { <7, 4, -3> color rgb <0.3, 0.3, 0.4> shadowless }

sky_sphere { pigment { gradient y color_map { [0 color rgb <0.9, 0.5, 0.3>] [1 color rgb <0.3, 0.4, 0.8>] } } }

plane { y, 0
  pigment { checker color rgb <0.9, 0.9, 0.9> color rgb <0.2, 0.3, 0.4> scale 1 }
  finish { diffuse 0.8 reflection 0.1 }
}

// the red ball rolls from the left to the right
sphere { <2.5, 0.7, -1>, 0.7
  pigment { color rgb <0.9, 0.7, 0.1> }
  finish { phong 0.8 reflection 0.2 }
}

// the box turns and rises
box { <-0.5, 0, -0.5>, <0.5, 1, 0.5>
  pigment { color rgb <0.2, 0.7, 0.3> }
  rotate <0, 90, 0>
  translate <-1.5, 0.8, 1.5>
}

// a glass ball shrinks
sphere { <0, 0.6, 3>, 0.6
  pigment { color rgbf <0.8, 0.9, 1, 0.8> }
  finish { phong 1 reflection 0.1 }
  interior { ior 1.5 }
}

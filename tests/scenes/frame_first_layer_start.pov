// A line removed inside a declared texture's first layer: the switch is
// the smallest stretch inside its braces, and the colour map's nudged
// entry glides.
#version 3.7;
camera { location <0, 0, -4> look_at 0 }
light_source { <5, 5, -5> rgb 1 }
#declare T1 =
 texture {
   pigment {
     waves
     color_map {
       [0.0  rgb 0][1.0  rgb 1]
     }
     scale 0.3
   }
 }
plane { z, 1 texture { T1 } }

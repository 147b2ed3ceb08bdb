// A box that becomes a further layer of the texture declared before it:
// the stretch from the declaration switches, and clock 1 is the end scene.
#version 3.7;
camera { location <0, 0, -5> look_at 0 }
light_source { <5, 5, -5> rgb 1 }
#declare C1 = rgb <0, 1, 0>;
#declare C2 = rgb <1, 1, 1>;
#declare T_7 = texture { pigment { C1 } }
texture { finish { phong 1 } }
#declare T_8 = texture { pigment { rgb <1, 0, 0> } }
box { -1, 1
  translate x }
#macro M (P)
#end
sphere { <0.5, 0, 0>, 1 texture { T_8 } }
box { -0.5, 0.5 translate <-1.5, 0, 0> pigment { rgb 1 } }

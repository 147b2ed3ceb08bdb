// A declared texture followed by a layer of its own: the switch of the
// declaration takes in the layer, its numbers gliding in both branches.
#version 3.7;
camera { location <0, 0, -5> look_at 0 }
light_source { <5, 5, -5> rgb 1 }
#declare C1 = rgb <0, 1, 0>;
#declare C2 = rgb <1, 1, 1>;
#declare T_2 = texture { pigment { color rgb <0, 1, 1> } }
#declare T_3 = texture { pigment { color C1 } }
texture { pigment { rgbt <1, 0.6, 0.3, 0.5> } }
sphere { 0, 1.5 texture { T_3 } }

// The name and its subscript joined on one line in the end scene: the
// aligned rest switches both lines as one.
#version 3.7;
camera { location <0, 0, -5> look_at 0 }
light_source { <5, 5, -5> rgb 1 }
#declare C1 = rgb <0, 1, 0>;
#declare C2 = rgb <1, 1, 1>;
#declare A = array[2] { <-1, 0, 0>, <1, 0, 0> }
sphere { A[1], 0.6 pigment { C2 } }
box { -0.5, 0.5 translate <-1.5, 1, 0> pigment { rgb 1 } }

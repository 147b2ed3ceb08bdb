// An array's name ends the line after a block directive's #end, its
// subscript on the next line changes a word: the switch begins before the
// name.
#version 3.7;
camera { location <0, 0, -5> look_at 0 }
light_source { <5, 5, -5> rgb 1 }
#declare C1 = rgb <0, 1, 0>;
#declare C2 = rgb <1, 1, 1>;
#declare A = array[2] { <-1, 0, 0>, <1, 0, 0> }
#declare V = <0.2, 0.3, 0.4>;
#if (1)
box { <-2, -2, 1>, <2, 2, 1.1> pigment { rgb 0.5 } }
#end
sphere { A
[1], 0.6 pigment { C2 } }
sphere { <-1, 1, 0>, 0.5 pigment { rgb <1, 0, 0> } }

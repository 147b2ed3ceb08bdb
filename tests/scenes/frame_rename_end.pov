// After a line gains tokens, arrays are renamed: one declared and closed on
// its line, one whose items go on over lines. Each switches with the lines
// that use it; the sphere after them glides.
#version 3.7;
camera { location <0, 0, -5> look_at 0 }
light_source { <5, 5, -5> rgb 1 }
#declare R = 0.5; #declare Q = 2;
#declare A2 = array[2] { <-1, 0, 0>, <1, 0, 0> }
#declare B2 = array[2] {
  <-1, -1, 0>,
  <1, -1, 0> }
sphere { A2[1], 0.4 pigment { rgb <0, 1, 0> } }
sphere { B2[0], 0.4 pigment { rgb <0, 0, 1> } }
sphere { <1, 1, 0>, R pigment { rgb <1, 0, 0> } }

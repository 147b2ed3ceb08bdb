// After a count mismatch, a declared texture that closes on its line and
// a block directive's line switch, not the start's lines kept.
#version 3.7;
camera { location <0, 0, -5> look_at 0 }
light_source { <5, 5, -5> rgb 1 }
#declare C1 = rgb <0, 1, 0>;
#declare C2 = rgb <1, 1, 1>;
#declare A = 1;
#declare T2 = texture { pigment { rgb <1, 0, 0> } }
sphere { <1, 0, 0>, 1 texture { T2 } }
#for (I, 1, 2)
  box { -0.3, 0.3 translate <-1, I - 1.5, 0> }
#end
box { -0.5, 0.5 translate <-1.5, 0, 0> pigment { rgb 1 } }

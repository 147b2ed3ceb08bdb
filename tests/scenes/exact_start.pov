// Values that a+(b-a)*clock misses at clock 1 in doubles (0.82+(0.3-0.82)
// is 0.29999999999999993), made counts: int(V*10) would be 2, not 3, and
// the end scene's bars would lose one. One value stands on a declaration's
// line, the other in a macro's call, printed with six decimals.
#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { location <0, 1, -5> look_at <0, 0.8, 0> }
light_source { <0, 5, -10> color rgb 1 }
#macro Bars(V, Y)
  #for (I, 0, int(V*10) - 1)
    box { <-2.4 + I*0.5, Y, 0>, <-2.1 + I*0.5, Y + 0.6, 0.3> pigment { color rgb <1, 0.6, 0.2> } }
  #end
#end
#declare V = 0.82;
#declare N = int(V*10);
#for (I, 0, N - 1)
  box { <-2.4 + I*0.5, 0, 0>, <-2.1 + I*0.5, 0.6, 0.3> pigment { color rgb <0.2, 0.6, 1> } }
#end
sphere { <-2.4 + N*0.5, 0.3, 0>, 0.2 pigment { color rgb 1 } }
Bars(0.820000, 1)

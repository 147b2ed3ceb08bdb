// An array that gains an item, its size a declared name: the size and
// the initializer switch together, so every frame parses.
#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { location <0, 1, -6> look_at <0, 0.5, 0> }
light_source { <-3, 6, -5> color rgb <1, 1, 1> }

#declare N = 4;
#declare P = array[N] {-1.5, -0.5, 0.5, 1.5}
#for (I, 0, N - 1)
  sphere { <P[I], 0.5, 0>, 0.3 pigment { color rgb <1, 0.5, 0.2> } }
#end
// where the size stands
sphere { <N * 0.25 - 1, 1.8, 0>, 0.2 pigment { color rgb 1 } }

// Another random stream: a seed between would give a layout of its own
// at every frame.
#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { location <0, 1, -6> look_at <0, 0.5, 0> }
light_source { <-3, 6, -5> color rgb <1, 1, 1> }

#declare R = seed(123);
#for (I, 0, 9)
  sphere { <rand(R) * 4 - 2, rand(R) * 2, rand(R)>, 0.2 pigment { color rgb <0.3, 0.6, 1> } }
#end

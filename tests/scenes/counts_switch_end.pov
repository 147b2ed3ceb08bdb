// A shape chosen by #switch: between the ends no #case would match,
// and the object would vanish.
#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { location <0, 1, -6> look_at <0, 0.5, 0> }
light_source { <-3, 6, -5> color rgb <1, 1, 1> }

#declare Shape = 2;
#switch (Shape)
  #case (1) box { <-0.7, -0.2, -0.7>, <0.7, 1.2, 0.7> pigment { color rgb <1, 0.5, 0.2> } } #break
  #case (2) sphere { <0, 0.5, 0>, 0.8 pigment { color rgb <1, 0.5, 0.2> } } #break
#end

// Unions and differences, moved by rotate/translate/scale chains.
#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { location <0, 3, -8> look_at <0, 1, 0> }
light_source { <-5, 8, -6> color rgb 1 }
plane { y, 0 pigment { checker color rgb <1, 1, 1> color rgb <0.1, 0.1, 0.1> } }

// a dice: a box with two holes drilled out
difference {
  box { <-1, -1, -1>, <1, 1, 1> }
  sphere { <0, 0, -1>, 0.3 }
  sphere { <0, 1, 0>, 0.5 }
  pigment { color rgb <0.9, 0.9, 0.8> }
  finish { ambient 0.1 diffuse 0.7 phong 0.3 }
  rotate <0, 65, 10> scale 0.6 translate <-1.5, 0.6, -1>
}

// a dumbbell
union {
  sphere { <-1, 0, 0>, 0.4 }
  sphere { <1, 0, 0>, 0.4 }
  cylinder { <-1, 0, 0>, <1, 0, 0>, 0.1 }
  pigment { color rgb <0.2, 0.4, 0.9> }
  rotate 90*z rotate -10 * y
  translate <2, 1, 1>
}

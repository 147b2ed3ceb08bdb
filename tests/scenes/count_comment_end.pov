// A polygon with a comment before its count, which gains a point: the
// count switches with the list.
#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { location <0, 2, -5> look_at <0, 0.5, 0> }
light_source { <-3, 6, -5> color rgb <1, 1, 1> }
#declare A = 0.5;
#declare B = 1;
polygon { /* points */ 5,
  <-1,0>, <1,0>, <1,1.5>, <-1,1.5>, <-1,0>
  pigment { color rgb <0.2, 0.7, 0.4> }
}

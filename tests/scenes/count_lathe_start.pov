// A lathe whose outline gains a point in the end scene: its count switches
// with the list, the points it keeps glide.
#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { location <0, 2, -5> look_at <0, 1, 0> }
light_source { <-3, 6, -5> color rgb <1, 1, 1> }

lathe {
  linear_spline
  4,
  <0, 0>,
  <1, 0.5>,
  <0.6, 2>,
  <0, 2.2>
  pigment { color rgb <0.3, 0.6, 0.9> }
  finish { ambient 0.1 diffuse 0.8 }
}

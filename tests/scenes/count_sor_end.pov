// A sor whose outline gains a point in the end scene: its count switches
// with its whole list, so the points stay in order at every clock.
#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { location <0, 1.5, -4> look_at <0, 1.5, 0> }
light_source { <-3, 6, -5> color rgb <1, 1, 1> }

sor { 7,
  <0.0, 2.0>
  <0.5, 2.2>
  <0.4, 2.4>
  <0.45, 2.5+0>
  <0.3, 2.6>
  <0.4, 2.8>
  <0.0, 3.0>
  pigment { color rgb <0.9, 0.6, 0.3> }
}

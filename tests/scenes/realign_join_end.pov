// A prism of a square with a square hole, a point a line; the end scene joins the outer square's last two points on one line, and a post moves.
#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { location <0, 4, -4> look_at <0, 0.5, 0> }
light_source { <-2, 4, -3> color rgb <1, 1, 1> }
plane { y, 0 pigment { color rgb <0.8, 0.8, 0.8> } }
prism { linear_sweep linear_spline 0, 0.5, 10,
  <-1, 1>,  // outer
  <1, 1>,
  <1, -1>,
  <-1, -1>, <-1, 1>
  <-0.5, 0.5>,  // inner
  <0.5, 0.5>,
  <0.5, -0.5>,
  <-0.5, -0.5>,
  <-0.5, 0.5>
  pigment { color rgb <0.2, 0.2, 1> } }
cylinder { <2.5, 0, 1>, <2.5, 1.5, 1>, 0.3 pigment { color rgb <0.3, 0.8, 0.3> } }

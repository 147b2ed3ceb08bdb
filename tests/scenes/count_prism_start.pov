// A prism whose top is an expression and whose outline gains a point:
// its count, after the heights, switches with the list.
#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { location <0, 2, -5> look_at <0, 0.5, 0> }
light_source { <-3, 6, -5> color rgb <1, 1, 1> }
#declare A = 0.5;
#declare B = 1;
prism { linear_sweep linear_spline 0, max(A,B), 4,
  <-1,-1>, <1,-1>, <0,1>, <-1,-1>
  pigment { color rgb <0.9, 0.5, 0.2> }
}

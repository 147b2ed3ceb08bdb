// A flag tested whole by #if: on between the ends it would be on from
// the first frame.
#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { location <0, 1, -6> look_at <0, 0.5, 0> }
light_source { <-3, 6, -5> color rgb <1, 1, 1> }

#declare UseFog = 1;
sphere { <0, 0.5, 0>, 0.8 pigment { color rgb <1, 0.5, 0.2> } }
#if (UseFog) fog { distance 4 color rgb <0.5, 0.5, 0.6> } #end

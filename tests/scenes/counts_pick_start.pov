// A colour picked by an index: between the ends it would pass through
// colour 1, in neither scene.
#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { location <0, 1, -6> look_at <0, 0.5, 0> }
light_source { <-3, 6, -5> color rgb <1, 1, 1> }

#declare Pick = 0;
#declare C = array[3] {rgb <1, 0, 0>, rgb <0, 1, 0>, rgb <0, 0, 1>}
sphere { <0, 0.5, 0>, 0.8 pigment { color C[Pick] } }

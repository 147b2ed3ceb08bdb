// A room with a table: camera, two lights, boxes and cylinders.
#version 3.7;
global_settings { assumed_gamma 1.0 }

camera { location <1.5, 2.5, -5.5> look_at <0, 1, 0> angle 55 }
light_source { <-4, 6, -5> color rgb <1, 0.9, 0.8> }
light_source { <5, 3, -2> color rgb <0.4, 0.4, 0.5> }  // fill light

// floor and back wall
box { <-5, -0.1, -5>, <5, 0, 5> pigment { color rgb <0.7, 0.7, 0.7> } finish { diffuse 0.7 ambient 0.1 } }
box { <-5, 0, 4>, <5, 4, 4.2> pigment { color rgb <0.6, 0.7, 0.8> } }

// the table top and its legs
box { <-1.5, 1, -1>, <1.5, 1.1, 1> pigment { color rgb <0.5, 0.3, 0.1> } finish { phong 0.5 phong_size 40 } }
cylinder { <-1.3, 0, -0.8>, <-1.3, 1, -0.8>, 0.08 pigment { color rgb <0.3, 0.2, 0.1> } }
cylinder { <1.3, 0, -0.8>, <1.3, 1, -0.8>, 0.08 pigment { color rgb <0.3, 0.2, 0.1> } }
cylinder { <-1.3, 0, 0.8>, <-1.3, 1, 0.8>, 0.08 pigment { color rgb <0.3, 0.2, 0.1> } }
cylinder { <1.3, 0, 0.8>, <1.3, 1, 0.8>, 0.08 pigment { color rgb <0.3, 0.2, 0.1> } }

// a cup on the table
cylinder { <0.7, 1.1, 0.3>, <0.7, 1.6, 0.3>, 0.15 pigment { color rgb <0.9, 0.9, 0.95> } finish { specular 0.6 roughness 0.02 } }

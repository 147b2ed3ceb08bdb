// A mesh as exporters write it, one entry a line: a pyramid whose base
// gains a vertex in the end scene, and two faces with it.
#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { location <2, 2.5, -4> look_at <0, 0.5, 0> }
light_source { <-3, 6, -5> color rgb <1, 1, 1> }

mesh2 {
  vertex_vectors {
    6,
    <-1, 0, -1>,
    <1, 0, -1>,
    <1, 0, 1>,
    <-1, 0, 1>,
    <0, 1.8, 0>,
    <0, 0, -1.6>
  }
  face_indices {
    8,
    <5, 1, 4>,
    <1, 2, 4>,
    <2, 3, 4>,
    <3, 0, 4>,
    <0, 1, 2>,
    <0, 2, 3>,
    <0, 5, 4>,
    <0, 1, 5>
  }
  pigment { color rgb <0.9, 0.6, 0.2> }
  finish { ambient 0.1 diffuse 0.8 }
}

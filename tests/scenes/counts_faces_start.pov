// A face renumbered: its indices name vertices, and a face between
// would join unrelated ones.
#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { location <0, 1, -6> look_at <0, 0.5, 0> }
light_source { <-3, 6, -5> color rgb <1, 1, 1> }

mesh2 {
  vertex_vectors {
    5,
    <-2, 0, 0>,
    <-1, 2, 0>,
    <0, 0, 0>,
    <1, 2, 0>,
    <2, 0, 0>
  }
  face_indices {
    1,
    <0, 1, 2>
  }
  pigment { color rgb <0.9, 0.6, 0.2> }
}

// Values declared once and used in many places.
#version 3.7;
global_settings { assumed_gamma 1.0 }
#declare Radius = 0.8;
#declare Height = 0.75;

// the centre moves to the left and down
#declare Centre = <-1, 0.5, 0>;
#declare Tint = <0.2, 0.5, 1>;

camera { location <0, 2, -5> look_at Centre }
light_source { <3, 5, -4> color rgb 1 }

sphere { Centre, Radius pigment { color rgb Tint } }
sphere { Centre + <0, Height, 0>, Radius / 2 pigment { color rgb Tint * 0.5 } }
cylinder { Centre - <0, Height, 0>, Centre, Radius / 4 pigment { color rgb <0.5, 0.5, 0.5> } }

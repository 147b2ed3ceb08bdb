// Values declared once and used in many places.
#version 3.7;
global_settings { assumed_gamma 1.0 }

#declare Radius = 0.5;
#declare Height = 1.25;
#declare Centre = <0, 1, 0>;
#declare Tint = <1, 0.5, 0.2>;

camera { location <0, 2, -5> look_at Centre }
light_source { <3, 5, -4> color rgb 1 }

sphere { Centre, Radius pigment { color rgb Tint } }
sphere { Centre + <0, Height, 0>, Radius / 2 pigment { color rgb Tint * 0.5 } }
cylinder { Centre - <0, Height, 0>, Centre, Radius / 4 pigment { color rgb <0.5, 0.5, 0.5> } }

// The character class table.
#include "scene/chars.hpp"

namespace scenetween {
namespace {

constexpr signed char O = Other, B = Blank, W = Word, N = Number;

}  // namespace

// Rows of 16 bytes; 0x80-0xFF are all Other.
const signed char char_class_table[256] = {
    // 0x00-0x0F: controls, tab (09) and line feed (0A) blank
    O, O, O, O, O, O, O, O, O, B, B, O, O, O, O, O,
    // 0x10-0x1F: controls
    O, O, O, O, O, O, O, O, O, O, O, O, O, O, O, O,
    //  sp  !  "  #  $  %  &  '  (  )  *  +  ,  -  .  /
    B, O, W, W, O, O, O, O, 3, 4, O, O, 9, N, N, W,
    //  0  1  2  3  4  5  6  7  8  9  :  ;  <  =  >  ?
    N, N, N, N, N, N, N, N, N, N, O, O, 7, 10, 8, O,
    //  @  A  B  C  D  E  F  G  H  I  J  K  L  M  N  O
    O, W, W, W, W, W, W, W, W, W, W, W, W, W, W, W,
    //  P  Q  R  S  T  U  V  W  X  Y  Z  [  \  ]  ^  _
    W, W, W, W, W, W, W, W, W, W, W, 7, O, 8, O, W,
    //  `  a  b  c  d  e  f  g  h  i  j  k  l  m  n  o
    O, W, W, W, W, W, W, W, W, W, W, W, W, W, W, W,
    //  p  q  r  s  t  u  v  w  x  y  z  {  |  }  ~ DEL
    W, W, W, W, W, W, W, W, W, W, W, 5, O, 6, O, O,
    // 0x80-0xFF
    O, O, O, O, O, O, O, O, O, O, O, O, O, O, O, O,
    O, O, O, O, O, O, O, O, O, O, O, O, O, O, O, O,
    O, O, O, O, O, O, O, O, O, O, O, O, O, O, O, O,
    O, O, O, O, O, O, O, O, O, O, O, O, O, O, O, O,
    O, O, O, O, O, O, O, O, O, O, O, O, O, O, O, O,
    O, O, O, O, O, O, O, O, O, O, O, O, O, O, O, O,
    O, O, O, O, O, O, O, O, O, O, O, O, O, O, O, O,
    O, O, O, O, O, O, O, O, O, O, O, O, O, O, O, O,
};

}  // namespace scenetween

// Numbers of a scene: parsing a Number token and printing with six decimals.
#pragma once

#include <cstddef>
#include <string_view>

namespace scenetween {

// Parses text as a decimal number: an optional minus, then digits with an
// optional point and optional digits, or a point and digits, and nothing
// else. False when text is not such a number or its value lies beyond the
// range of a double; values too small for a double become zero.
bool parse_number(std::string_view text, double& value);

// Room for any double printed by format_number.
constexpr std::size_t number_text_max = 330;

// Writes v as "%f" does, six digits after the point, with halves rounded
// away from zero and zero (-0 included) written without sign; returns the
// length. v must be finite. out must hold number_text_max bytes.
std::size_t format_number(double v, char* out);

// Writes the number of a Number token's text as format_number prints the
// value parse_number gives; 0 when parse_number refuses the text. Short
// decimals, the usual case, are printed from their digits directly.
std::size_t format_token_number(std::string_view text, char* out);

}  // namespace scenetween

// POV-Ray's identifiers: which names a scene may declare for itself.
#pragma once

#include <cstddef>
#include <string_view>

namespace scenetween {

// The longest identifier POV-Ray 3.7 reads.
constexpr std::size_t identifier_max = 255;

// Whether name is one of the words POV-Ray 3.7 reads as its own: a
// keyword, a directive or a built-in name (clock, x, t, pi, frame_number).
bool reserved_word(std::string_view name);

// Whether name is an identifier that POV-Ray 3.7 reads as the scene's own:
// a letter or '_', then letters, digits and '_', and not a reserved word.
bool user_identifier(std::string_view name);

}  // namespace scenetween

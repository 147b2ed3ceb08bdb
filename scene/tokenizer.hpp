// The tokenizer: a scene line's tokens stored in a list, or counted, with
// a parse warning on the console for each character of class Other.
#pragma once

#include <cstddef>
#include <string_view>

#include "scene/tokens.hpp"
#include "scene/writer.hpp"

namespace scenetween {

// Splits text into tokens stored in list from slot 0, and returns their
// number. White space separates tokens and is not stored; '//' ends the
// line. Each character of class Other prints a parse warning on console.
std::size_t tokenize_line(std::string_view text, TokenList& list,
                          Writer& console);

// The number of tokens tokenize_line finds in text, with its warnings, for
// a line too long to store its tokens.
std::size_t count_tokens(std::string_view text, Writer& console);

}  // namespace scenetween

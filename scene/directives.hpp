// The directives that open, part and close blocks (#if ... #else ...
// #end, #while, #macro, ...) and those that declare, the one list of their
// words, and how a line's block directives stand.
#pragma once

#include <string_view>

#include "scene/blocks.hpp"

namespace scenetween {

// What the word after a '#' does.
enum class DirectiveWord : unsigned char {
  other,     // no block, no declaration: include, debug, undef, ...
  opens,     // if, ifdef, ifndef, switch, while, for: a block until its end
  macro,     // macro: a block too, the macro's body
  parts,     // else, elseif, case, range, break: within a block
  ends,      // end
  declares,  // declare, local, version: a value follows, to its ';'
};

DirectiveWord directive_word(std::string_view word);

// Whether line holds a directive that opens, parts or closes a block
// (#if, #else, #end, #while, #macro, ...), outside strings and comments.
// A switch around such a line would close the wrong block.
bool holds_block_directive(std::string_view line);

// How the block directives of a line change the depth of open blocks:
// change, those opened less those closed; low, the lowest depth reached
// within the line, from 0 at its start. An #end lowers the depth by one,
// an opener raises it by one, and a part (#else, #case, ...) dips it by
// one for an instant, as if its block closed and opened again: "#else"
// gives {0, -1}, "#end #if (b)" {0, -1}, "#if (a) x #end" {0, 0}. A line
// is a whole unit in block directives where both are 0.
struct DirectiveSpan {
  long change = 0;
  long low = 0;
  bool operator==(const DirectiveSpan&) const = default;
};

// The span of line's directives in code, where before holds at its start
// (a string or a /* */ comment may be open there).
DirectiveSpan directive_span(const Blocks& before, std::string_view line);

}  // namespace scenetween

// The directives that open, part and close blocks (#if ... #else ...
// #end, #while, #macro, ...) and those that declare: the one list of their
// words. What they leave open, and where a directive may stand, is the
// blocks' (scene/blocks.hpp), which reads the words here.
#pragma once

#include <cstddef>
#include <string_view>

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

// The word of the directive whose '#' stands at line[i]: after it, space
// and tabs, then the word's characters.
std::string_view word_after_hash(std::string_view line, std::size_t i);

}  // namespace scenetween

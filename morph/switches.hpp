// Where a switch may stand: the lines that POV-Ray lets a pair of lines be
// written as "#if (clock < 0.5)" / start / "#else" / end / "#end".
#pragma once

#include <cstddef>
#include <string_view>

namespace scenetween {

// The four lines around the two branches of a switch.
inline constexpr std::string_view switch_if = "#if (clock < 0.5)\n";
inline constexpr std::string_view switch_else = "#else\n";
inline constexpr std::string_view switch_end = "#end\n";

// What the lines of the start scene so far have left open: round brackets
// (the arguments of a macro call that spans lines, say) and array
// initializers, the places where POV-Ray takes no directive. Fed the start
// scene's lines in order; strings and '//' comments do not count.
class BlockState {
 public:
  // Takes whole lines, in order (the last may lack its line feed); returns
  // the number of line feeds in them, by which the walk numbers its lines.
  std::size_t feed(std::string_view lines);
  // Whether a directive may stand before the next line.
  bool open() const { return parens_ == 0 && array_ == Array::none; }

 private:
  enum class Array : unsigned char {
    none,
    named,   // after the word array, before its '{' (sizes may come between)
    inside,  // within the initializer's braces
  };
  void scan_line(const char* s, std::size_t n);

  std::size_t parens_ = 0;
  std::size_t depth_ = 0;  // named: of the size brackets; inside: of the braces
  Array array_ = Array::none;
};

// Whether line holds a directive that opens, parts or closes a block
// (#if, #else, #end, #while, #macro, ...), outside strings and comments.
// A switch around such a line would close the wrong block.
bool holds_block_directive(std::string_view line);

// Whether a pair of lines met with the start scene in state before may be
// written as a switch: neither line holds a block directive, and neither
// stands inside, opens or closes brackets or an initializer across lines.
bool switch_allowed(const BlockState& before, std::string_view line1, std::string_view line2);

}  // namespace scenetween

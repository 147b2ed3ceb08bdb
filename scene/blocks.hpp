// What a scene's text has left open at each line: round brackets (the
// arguments of a macro call that spans lines, say), array initializers and
// /* */ comments, the places where POV-Ray takes no directive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "scene/chars.hpp"

namespace scenetween {

// The open brackets, initializers and comments before a line.
struct Blocks {
  enum Array : unsigned char {
    none,
    named,   // after the word array, before its '{' (sizes may come between)
    inside,  // within the initializer's braces
  };
  std::size_t parens = 0;
  std::size_t depth = 0;  // named: of the size brackets; inside: of the braces
  Array array = none;
  std::size_t comments = 0;  // /* */ comments open, nested

  // Whether a directive may stand here.
  bool open() const { return parens == 0 && array == none && comments == 0; }
  bool operator==(const Blocks&) const = default;
};

// Where the blocks before a line changed: lines that start at offset at or
// after it, up to the next mark, have state before them.
struct BlockMark {
  std::size_t at;
  Blocks state;
};

// Follows the blocks through a scene's text, fed in pieces of any size, in
// order. Strings and comments do not count (next_state, chars.hpp); a
// string ends with its line, as in POV-Ray.
class BlockState {
 public:
  BlockState() = default;
  // From a line start where blocks stand open.
  explicit BlockState(const Blocks& blocks) : blocks_(blocks), marked_(blocks) {}

  // Takes the next text of the scene. With marks, adds a mark after each
  // line that changes the blocks, at its offset in text.
  void feed(std::string_view text, std::vector<BlockMark>* marks = nullptr);
  // The blocks left open by the lines so far.
  const Blocks& blocks() const { return blocks_; }
  bool open() const { return blocks_.open(); }

 private:
  void scan(const char* s, std::size_t from, std::size_t to, std::vector<BlockMark>* marks);
  void end_word();
  void end_line(std::size_t at, std::vector<BlockMark>* marks);

  Blocks blocks_;
  Blocks marked_;  // at the last mark
  // Within the line being read.
  bool line_start_ = true;
  TextState text_ = TextState::code;
  char word_[6] = {};
  std::size_t word_len_ = 0;
};

// The first '(', 'y' or '/' in [p, end), or end. Outside brackets, arrays
// and comments only these can change the blocks: every array's name ends
// in a y, and a comment begins with a '/'. Most lines of a scene hold none,
// so they are passed 64 bytes a step where the processor has AVX2, else 32
// (SSE2), then 16, then a byte at a time.
const char* find_paren_y_or_slash(const char* p, const char* end);

}  // namespace scenetween

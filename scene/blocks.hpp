// What a scene's text has left open at each line: round brackets (the
// arguments of a macro call that spans lines, say), array initializers,
// /* */ comments and strings across lines, the places where POV-Ray takes
// no directive; and the block directives, macro bodies and declarations'
// values around it, where a switch may not begin or end; and how a line's
// block directives stand among them. The one home of where a directive
// may stand; the directives' words are scene/directives.hpp's.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "scene/chars.hpp"

namespace scenetween {

// What is open before a line.
struct Blocks {
  enum Array : unsigned char {
    none,
    named,   // after the word array, before its '{' (sizes may come between)
    inside,  // within the initializer's braces
  };
  // The value of a #declare or #local, from the directive on. POV-Ray ends
  // it at a ';' outside brackets and braces, at the brace that closes its
  // braces (an object, a pigment, a function, an array's initializer, ...)
  // with one ';' after it that still belongs to it, or at a directive
  // outside its braces.
  enum class Value : unsigned char {
    none,    // no declaration open
    open,    // outside the value's braces: neither a ';' nor its braces yet
    braced,  // inside them (braces: how many are open)
    closed,  // right after the closing brace: a ';' may follow, or, for a
             // texture, another layer
  };
  std::size_t parens = 0;
  std::size_t depth = 0;  // named: of the size brackets; inside: of the braces
  Array array = none;
  bool string = false;  // a string open across the line end
  Value value = Value::none;
  // The value's first word is texture: a further layer may follow its
  // closing brace, and a directive stands only inside the first layer's
  // braces (POV-Ray takes none between layers nor in a later layer).
  bool texture = false;
  bool later_layer = false;  // a texture's: inside a layer after the first
  // A declaration inside the value's braces, not followed: nothing is free
  // until they close.
  bool nested = false;
  std::size_t comments = 0;    // /* */ comments open, nested
  std::size_t directives = 0;  // block directives open (#if ... #end); a stray #end closes none
  std::size_t macro = 0;       // directives where the outermost #macro opened its body; 0: none
  std::size_t braces = 0;      // value braced: its braces open
  // The line's first token is the '[' of a subscript: the text before it
  // ends in a name (subscript_follows()). Set by whoever reads the lines,
  // for the place before one; the blocks a line leaves never have it.
  bool subscript = false;

  // Whether a directive may stand here as far as brackets, initializers,
  // comments and strings go.
  bool open() const { return parens == 0 && array == none && comments == 0 && !string; }
  // Whether a line starts inside a string or a /* */ comment from an
  // earlier line: its text is no code, nor a comment to pass over.
  bool in_text() const { return string || comments > 0; }
  // Whether a directive may stand here and a switch begin or end: open, no
  // macro body, no declaration's value open but inside an object's braces.
  bool free() const {
    return open() && macro == 0 && !nested && !subscript &&
           (value == Value::none || (value == Value::braced && !later_layer));
  }
  bool operator==(const Blocks&) const = default;
};

// Whether a directive may stand at the start of line where before holds:
// before is free, or it is right after a declaration's closing brace and
// line's first token is neither the ';' nor, for a texture, a further layer
// that would still belong to it. A line without a token (blank, a comment)
// is not free there.
bool free_before(const Blocks& before, std::string_view line);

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

// Whether line's code (the last line with tokens before a place) may end
// in a name, and whether line's first token is '[': the name's subscript,
// which no directive may part from it (POV-Ray would read the name alone).
// A word with a letter in it counts as a name, and so does the end of a
// /* */ comment, before which one may stand: that only keeps a switch away.
bool ends_in_name(std::string_view line);
bool opens_subscript(std::string_view line);
inline bool subscript_follows(std::string_view text, std::string_view line) {
  return opens_subscript(line) && ends_in_name(text);
}

// Whether a line with before before it and after after it changes what a
// switch depends on: the blocks, or it ends right after a declaration's
// closing brace, where the next line tells whether a switch may stand
// there (free_before()). Such a line never goes with its neighbours as
// one that changes nothing.
inline bool changes_blocks(const Blocks& before, const Blocks& after) {
  return !(before == after) || after.value == Blocks::Value::closed;
}

// The blocks before line where b stands before it: right after a
// declaration's closing brace, with the value ended where free_before()
// finds that line free, as the line then ends it; else b.
Blocks value_ended(const Blocks& b, std::string_view line);

// Where the blocks before a line changed: lines that start at offset at or
// after it, up to the next mark, have state before them.
struct BlockMark {
  std::size_t at;
  Blocks state;
};

// Follows the blocks through a scene's text, fed in pieces of any size, in
// order. Strings and comments do not count (next_state, chars.hpp); a
// string goes on across lines, as in POV-Ray (next_line_state). A '#' and
// its word may have space and tabs between (directive_space).
class BlockState {
 public:
  BlockState() = default;
  // From a line start where blocks stand open.
  explicit BlockState(const Blocks& blocks);

  // Takes the next text of the scene. With marks, adds a mark after each
  // line that changes the blocks, at its offset in text.
  void feed(std::string_view text, std::vector<BlockMark>* marks = nullptr);
  // The blocks left open by the lines so far.
  const Blocks& blocks() const { return blocks_; }
  bool open() const { return blocks_.open(); }
  // Whether a '#' stood in code (not in a string or a comment) in the text
  // fed since the last call: where none did, no line of it holds a
  // directive.
  bool take_hashes() { return std::exchange(hashes_, false); }

 private:
  void scan(const char* s, std::size_t from, std::size_t to, std::vector<BlockMark>* marks);
  void code_char(char c);
  void end_word();
  void directive(std::string_view word);
  void end_line(std::size_t at, std::vector<BlockMark>* marks);

  Blocks blocks_;
  Blocks marked_;  // at the last mark
  // Within the line being read.
  bool line_start_ = true;
  bool hash_ = false;  // after a '#' and blanks: the word that follows is a directive's
  bool hashes_ = false;  // take_hashes()
  TextState text_ = TextState::code;
  char word_[7] = {};
  std::size_t word_len_ = 0;
};

// The first byte in [p, end) that can change the blocks where they are
// open and no declaration's value stands open outside its braces: '(', 'y'
// (every array's name ends in one), '/' (a comment), '#' (a directive),
// '"' (a string), and, with braces (inside a value's braces), '{' and '}';
// or end. Most lines of a scene hold none, so they are passed 64 bytes a
// step where the processor has AVX2, else 32 (SSE2), then 16, then a byte
// at a time.
const char* find_block_byte(const char* p, const char* end, bool braces);

}  // namespace scenetween

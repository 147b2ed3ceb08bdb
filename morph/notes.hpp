// Notes on standard error: where people are told which lines do not
// glide, and their head.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "scene/writer.hpp"

namespace scenetween {

// Where people are told which lines do not glide: one line of standard
// error for each pair whose walk ended early or whose token counts differ;
// where asked, one for each pair that glides too.
struct Notes {
  Writer* err = nullptr;  // null: no notes
  std::string_view names[2];  // of the inputs, as given
  // Both go to one place (a terminal, a file, a pipe): the console is
  // flushed before each note, so that the lines stand in the order of the
  // events.
  bool interleave = false;
  // Standard error is a terminal: control characters in a token show as '?'.
  bool terminal = false;
  // A note for each pair of lines that glides, too (-v).
  bool glides = false;
};

// "scenetween: START:40-41: END:40-43: ", the head of every note, for the
// lines from first, count of them in each scene (a place between lines,
// where none: the number of the line after it).
std::string note_head(const Notes& notes, const std::size_t (&first)[2],
                      const std::size_t (&count)[2]);

}  // namespace scenetween

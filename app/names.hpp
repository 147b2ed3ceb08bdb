// The three file names: from a list file or from the prompts.
#pragma once

#include <string>

#include "scene/line_reader.hpp"
#include "scene/writer.hpp"

namespace scenetween {

// How the reading of a list file ended.
enum class ListRead { whole, fewer_names, long_name, read_error };

// Reads up to three white-space separated words of the list file into
// names[0..2], in order; whole when all three were read. A name read stays
// in its field either way. A word longer than platform::name_max() is not
// read on.
ListRead read_list_file(ByteSource& list, std::string (&names)[3]);

// Prints "<prompt>> " and reads one line of standard input into field,
// without its line end; standard input is read in text mode, as the scenes
// are. A line longer than platform::name_max() is kept cut at that length,
// a name no system opens. Returns false, leaving field untouched, when
// standard input is at its end before the first character.
bool prompt_line(const char* prompt, std::string& field, Writer& console);

}  // namespace scenetween

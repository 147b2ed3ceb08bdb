// The three file names: from a list file or from the prompts.
#pragma once

#include <cstdio>
#include <string>

#include "scene/writer.hpp"

namespace scenetween {

// Reads up to three white-space separated words of the list file into
// names[0..2], in order; true when all three were read. A name read stays
// in its field either way.
bool read_list_file(std::FILE* list, std::string (&names)[3]);

// Prints "<prompt>> " and reads one line of standard input into field,
// without its line end; standard input is read in text mode, as the scenes
// are. Returns false, leaving field untouched, when standard input is at
// its end before the first character.
bool prompt_line(const char* prompt, std::string& field, Writer& console);

}  // namespace scenetween

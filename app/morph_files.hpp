// The morph of the open files: the readers, the writers, the morph loop,
// the read and write failures and the summary.
#pragma once

#include "app/files.hpp"
#include "app/messages.hpp"
#include "morph/clock.hpp"

namespace scenetween {

// Morphs the open files into the output (or only compares them), its
// expressions and switches following clock, and reports a failed read or
// write, then the summary; false after such a failure. verbose: a note for
// each line that glides besides.
// read_once, where given: -1, or the scene (0 the start, 1 the end) that
// cannot be read twice where a stretch kept the start scene's lines for
// it (its note says where).
bool morph_files(const Names& n, Opened& files, Writer& console, Messages& messages,
                 const ClockText& clock = standard_clock(), bool verbose = false,
                 int* read_once = nullptr);

}  // namespace scenetween

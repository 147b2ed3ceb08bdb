// The morph loop: two versions of a scene walked in step.
#pragma once

#include "morph/align.hpp"
#include "morph/merger.hpp"
#include "scene/line_reader.hpp"
#include "scene/tokens.hpp"
#include "scene/writer.hpp"

namespace scenetween {

// Copies lines that are equal in both inputs to out and merges lines that
// differ token by token, writing each pair of differing numbers a, b as
// " (a+(b-a)*clock) ", or " (a*(1-clock)+b*clock) " where the first is not
// a and b exactly at clock 0 and 1 in POV-Ray's doubles (merged_line.hpp).
// A pair whose walk ends early (a word that differs) is written as a switch
// at clock 0.5 of both lines' rest, or, where POV-Ray takes no directive,
// as the start's line. out may be null: then the loop
// only reports. Every interpolation and every mismatch is reported on
// console; the pairs that do not glide, with their line numbers, also in
// notes. The comparison ends when an input ends, a read fails (nothing more
// of that pair is written) or a pair of lines has different token counts:
// then the rest of both scenes, from that pair on, is aligned line by line
// within bounds (align.hpp) and written as write_tail() (tail.hpp) says:
// matching pairs merged, with nothing more on the console, added and
// removed lines switched. Returns the tally of the run.
//
// A line longer than stored_line_max bytes keeps no token list (40 bytes a
// token, many times its text): its tokens are counted, then read again one
// by one as the pair is merged, so memory follows the length of the line.
// The result is the same either way.
//
// With workers, differing pairs are merged in that many threads, a batch
// of lines at a time, while the caller's thread reads on. The output and
// the console are the same, but the inputs may be read past the pair that
// ends the comparison: for files, not for pipes or terminals, whose reads
// can wait for ever.
//
// The expressions and switches follow clock's name (POV-Ray's clock by
// default). Its declaration, where it has one, is written before the start
// scene's first line with tokens, or after it where both scenes open with
// the same #version statement.
//
// Where the inputs' sources can be read again (ByteSource::again(): files,
// not pipes), a number that counts or names something (counts.hpp)
// switches where it differs, and a long stretch that must switch whole
// takes both scenes' lines read again.
constexpr std::size_t default_stored_line_max = 1 << 14;
MorphTally run_morph(SceneInput& in1, SceneInput& in2, Writer* out, TokenList& list1,
                     TokenList& list2, Writer& console, const Notes& notes = {},
                     std::size_t stored_line_max = default_stored_line_max,
                     unsigned workers = 0, const AlignBounds& bounds = {},
                     const ClockText& clock = standard_clock());

}  // namespace scenetween

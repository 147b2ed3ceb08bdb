// A morph's output read as POV-Ray reads it at clock 0 and at clock 1, and
// checked against the two scenes it was made from: the fuzzer's check of
// every output.
#pragma once

#include <string>
#include <string_view>

namespace scenetween {

enum class FrameVerdict { passed, skipped, failed };

struct FrameCheck {
  FrameVerdict verdict = FrameVerdict::passed;
  std::string why;  // for failed and skipped: where and what
};

// Checks output, the morph of the scene texts start and end (as given to
// the tool, before text mode) whose expressions and switches follow the
// name clock. Frame 0 is the output as clock 0 reads it: the first branch
// of each switch, no "#if (clock >= 0.5)" one, each expression
// " (a+(b-a)*clock) " or " (a*(1-clock)+b*clock) " as a; frame 1 as clock 1
// reads it: the second branch or the ">= 0.5" one, no "< 0.5" switch
// without "#else", each expression as b. Each expression, evaluated as
// POV-Ray does (in doubles, in the written order) at its frame's clock,
// is its scene's number, bit for bit (a zero of either sign for a zero). Each frame is followed as POV-Ray reads it (strings across lines,
// nested /* */ comments, brackets, declarations: BlockState).
//
// The switches. The tool's own lines are "#if (clock < 0.5)" and
// "#if (clock >= 0.5)", whole. Every block directive nests as in POV-Ray:
// the innermost open block takes an "#else" or "#end" line, whoever wrote
// it. Each switch has its "#end"; only the "< 0.5" form has an "#else", one;
// no scene directive but a whole "#else" or "#end" line parts or closes
// a switch (a scene's "#end // x" or "#break" does not); each of a
// switch's lines stands where the frames that read it take a directive
// (free_before); a branch ends in the strings and comments it began in.
// Inside a string or comment an "#else" or "#end" line is a scene's text,
// unless the scene of its branch has ended there.
//
// The lines. Frame 0 must hold the start scene's lines that have tokens
// or begin inside a string, in order, and (with end_frame) frame 1 the end
// scene's. Each such pair begins in the same string and /* */ comments
// (lines without tokens may be dropped, but must change neither). A line
// that begins inside a string, or whose '//' (where the tokenizer ends
// its tokens) stands in one, is text: it must be there as it stands. Other
// lines must have the same tokens, with white space between words,
// numbers and others (Word, Number, Other) where the scene line has it
// (and none more between a name and its digits or a number and its
// exponent),
// and a run of one punctuation mark written as one ("( (" as "(("). An
// expression's number is its scene token as the tool writes it: every
// decimal, at least six, the whole part without leading zeros, no minus
// on a zero; the '+' put before an expression whose start number's minus
// subtracts (chars.hpp) must be there, and is no token of the scene. No
// expression stands in a string (it would be the string's text; in a /*
// */ comment it changes nothing).
//
// Not held to it: without end_frame (where the start scene's lines stand
// for some of the end scene's), frame 1. A scene that ends where no
// directive can stand (in brackets, an array, a string, ...) leaves no
// place for what comes after its last line: the lines of a switch there,
// and, where it ends in a string, lines without tokens. Skipped, as the
// output cannot tell the tool's lines from a scene's copied: a scene line
// that is one of the tool's "#if" lines, or that holds ")*clock)", an
// expression's end, or "*(1-clock)+", the other form's middle.
FrameCheck check_frames(std::string_view start, std::string_view end, std::string_view output,
                        std::string_view clock = "clock", bool end_frame = true);

}  // namespace scenetween

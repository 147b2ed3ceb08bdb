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
// name clock:
//
// The switches. The tool's lines are "#if (clock < 0.5)" and
// "#if (clock >= 0.5)" exactly; every block directive of the output nests
// as POV-Ray nests them, the innermost open block taking an "#else" or
// "#end" line, whoever wrote it. A switch must end by the end of the
// output; only the "< 0.5" form takes one "#else", and only an "#else" or
// "#end" line whole, nothing else (a scene's "#end // x" or "#break"),
// parts or closes it; each of its lines stands where the frames that read
// it take a directive (free_before, blocks.hpp); and a branch ends without
// a string or comment open that it opened.
//
// The frames. Frame 0 is what clock 0 reads: the first branch of each
// switch, no "#if (clock >= 0.5)" branch, and each expression
// " (a+(b-a)*clock) " as a; frame 1 the second branch or the one-branch
// ">= 0.5" switch, no "< 0.5" one-branch switch, and each expression as b.
// Frame 0 must hold the start scene's lines with tokens, in order, and,
// with end_frame, frame 1 the end scene's: the same tokens, white space
// between words, numbers and others (Word, Number, Other) where the scene
// has it, as merged lines keep it, and runs of one punctuation mark
// written together ("( (" as "(("). An expression's number must be its
// scene token as the tool writes it: every decimal, at least six, the
// whole part without leading zeros, no minus on a zero; the '+' the tool
// puts before an expression whose start number has a minus that
// subtracts (chars.hpp) must be there, and is no token of the scene.
// Lines without tokens may be dropped.
//
// Skipped (what output cannot tell): a scene line that is one of the
// tool's "#if" lines, or text that holds ")*clock)", the end of an
// expression, where a copied line would read as the tool's.
FrameCheck check_frames(std::string_view start, std::string_view end, std::string_view output,
                        std::string_view clock = "clock", bool end_frame = true);

}  // namespace scenetween

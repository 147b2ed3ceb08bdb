/*
 * Supplies the help and version texts as views, without printing anything itself. The wording
 * lives in compile-time constants, with the closing pointer to further reading picked by platform.
 * Each function joins its pieces into a function-local static string on its first call, and later
 * calls return a view of that same string. Callers therefore own nothing and need no set-up call
 * first.
 */
#include "app/options.hpp"

#include <string>

#include "app/version.hpp"

namespace scenetween {
namespace {

// The adjacent literals join into one, so each line must carry its own \n. The prompts are
// repeated here by hand: prompt_line() adds the "> " after its prompt text, so a prompt "Enter
// FileName 1." shows as "Enter FileName 1.> ". A prompt changed elsewhere has to be changed here
// too.
constexpr std::string_view usage_body =
    "Usage: scenetween [OPTIONS] -o OUTPUT START END\n"
    "  or:  scenetween [OPTIONS] START END\n"
    "  or:  scenetween [LISTFILE]\n"
    "\n"
    "Morphs one POV-Ray scene into another. Given a start scene and an end\n"
    "scene that differ only in some numbers, it writes a third scene in which\n"
    "each number that is a in the start scene and b in the end scene becomes\n"
    "(a+(b-a)*clock); rendered as an animation with clock from 0 to 1, the\n"
    "third scene moves the start scene into the end scene.\n"
    "\n"
    "The first form writes the morph of START into END to OUTPUT; the second\n"
    "only compares the scenes. Both report on standard output, never ask and\n"
    "never wait for a key. Exit status: 0 when the work was done, 1 when a\n"
    "file could not be opened, read or written, 2 for a wrong command line.\n"
    "\n"
    "  -o, --output=FILE  write the morph to FILE\n"
    "      --at=T0,T1     move from clock T0 to clock T1 (decimals, default\n"
    "                     0,1): the start scene before T0, the end scene after\n"
    "      --ease=SHAPE   the shape of the move: linear (the default), in,\n"
    "                     out or in-out\n"
    "      --clock=NAME   follow the identifier NAME, declared before the\n"
    "                     output is included, instead of clock\n"
    "  -q, --quiet        nothing on standard output\n"
    "  -h, --help         show this text\n"
    "      --version      show the version\n"
    "      --             the end of the options, before a name that begins\n"
    "                     with '-'\n"
    "\n"
    "With --at or --ease the output declares scenetween_clock, the eased time\n"
    "of the move, and follows it. Notes on what does not glide, and the\n"
    "reasons of failures, go to standard error.\n"
    "\n"
    "The third form, used when there is no argument or the first one does\n"
    "not begin with '-' or names a file: LISTFILE holds the three file names,\n"
    "separated by blanks or line ends: the start scene, the end scene and the\n"
    "output scene.\n"
    "Without it, or when it cannot be read or holds fewer than three names,\n"
    "the tool asks:\n"
    "\n"
    "  Enter FileName 1.>      the start scene (empty answer: t1.txt)\n"
    "  Enter FileName 2.>      the end scene (empty answer: t2.txt)\n"
    "  Enter Output FileName>  the output scene (empty answer: no output,\n"
    "                          the scenes are only compared)\n"
    "\n"
    "It ends with status 1, and waits for a key when its console is watched.\n"
    "\n";

// Where to read on: the manual page, or, with the Windows zip, its README.txt.
#ifdef _WIN32
constexpr std::string_view manual = "More: README.txt, beside the examples folder of the zip.\n";
#else
// Both branches define the same name, so usage_text() needs no platform test. The end-to-end test
// expects "man scenetween" in the help exactly when the tool is not the Windows one.
constexpr std::string_view manual = "More: man scenetween.\n";
#endif

}  // namespace

// Made when first asked for, not before main(): running out of memory for
// them is the run's to report, not the end of the process.
std::string_view usage_text() {
  // If the allocation throws, the static stays unmade and the next call tries again. usage_body
  // ends in an empty line, which sets the manual line apart as its own paragraph.
  static const std::string usage = std::string(usage_body) + std::string(manual);
  // The view points into the static string, so it outlives this call and stays valid until statics
  // are destroyed at exit.
  return usage;
}

std::string_view version_text() {
  // Starting from a std::string makes each + a string concatenation; a version of 1.2 would give
  // "scenetween 1.2" and a line end.
  static const std::string version_line = std::string("scenetween ") + version + "\n";
  return version_line;
}

}  // namespace scenetween

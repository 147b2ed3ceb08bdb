#include "app/options.hpp"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "app/version.hpp"

namespace scenetween {
namespace {

constexpr std::string_view usage_body =
    "Usage: scenetween [OPTIONS] START END\n"
    "  or:  scenetween [LISTFILE]\n"
    "\n"
    "Morphs one POV-Ray scene into another. Given a start scene and an end\n"
    "scene that differ only in some numbers, it writes a third scene in which\n"
    "each number that is a in the start scene and b in the end scene becomes\n"
    "(a+(b-a)*clock); rendered as an animation with clock from 0 to 1, the\n"
    "third scene moves the start scene into the end scene.\n"
    "\n"
    "The first form, used when two names are given or the first argument\n"
    "is an option, writes the morph of START into END to the file named by\n"
    "-o, or without -o only compares the scenes. It reports on standard\n"
    "output, never asks and never waits for a key. Exit status: 0 when the\n"
    "work was done, 1 when a file could not be opened, read or written, 2\n"
    "for a wrong command line.\n"
    "\n"
    "  -o, --output=FILE  write the morph to FILE (replaced only once the\n"
    "                     morph is whole)\n"
    "      --at=T0,T1     move from clock T0 to clock T1 (decimals) and hold\n"
    "                     the start scene before T0 and the end scene after\n"
    "                     T1; without it, the move follows clock on past 0\n"
    "                     and 1\n"
    "      --ease=SHAPE   the shape of the move: linear (the default), in,\n"
    "                     out or in-out\n"
    "      --clock=NAME   follow the identifier NAME, declared before the\n"
    "                     output is included, instead of clock\n"
    "  -q, --quiet        nothing on standard output\n"
    "  -v, --verbose      a note on standard error for each line that glides\n"
    "  -h, --help         show this text\n"
    "      --version      show the version\n"
    "      --             the end of the options, before a name that begins\n"
    "                     with '-'\n"
    "\n"
    "With --at or --ease the output declares scenetween_clock, the eased time\n"
    "of the move, and follows it. Notes on what does not glide, and the\n"
    "reasons of failures, go to standard error.\n"
    "\n"
    "The second form, used with no argument or one (a name that does not\n"
    "begin with '-', or names a file): LISTFILE holds the three file names,\n"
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
    "It ends with status 1, also when all went well, and where its console\n"
    "is watched it then waits for a key (standard error says so).\n"
    "\n";

// Where to read on: the manual page, or, with the Windows zip, its README.txt.
#ifdef _WIN32
constexpr std::string_view manual = "More: README.txt, beside the examples folder of the zip.\n";
#else
constexpr std::string_view manual = "More: man scenetween.\n";
#endif

// Parts joined into one text of n bytes by the compiler: an object made
// before main must allocate nothing, as running out of memory there ends
// the process before the tool can say so.
template <std::size_t n>
constexpr std::array<char, n> joined(std::initializer_list<std::string_view> parts) {
  std::array<char, n> text{};
  std::size_t at = 0;
  for (std::string_view p : parts)
    for (char c : p) text[at++] = c;
  return text;
}

constexpr auto usage = joined<usage_body.size() + manual.size()>({usage_body, manual});

constexpr std::string_view version_name = version;
constexpr auto version_line =
    joined<sizeof "scenetween " - 1 + version_name.size() + 1>({"scenetween ", version_name, "\n"});

}  // namespace

std::string_view usage_text() { return {usage.data(), usage.size()}; }

std::string_view version_text() { return {version_line.data(), version_line.size()}; }

}  // namespace scenetween

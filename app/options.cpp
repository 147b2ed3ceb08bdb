#include "app/options.hpp"

#include <string>

#include "app/version.hpp"

namespace scenetween {
namespace {

constexpr std::string_view usage =
    "Usage: scenetween [LISTFILE]\n"
    "\n"
    "Morphs one POV-Ray scene into another. Given a start scene and an end\n"
    "scene that differ only in some numbers, it writes a third scene in which\n"
    "each number that is a in the start scene and b in the end scene becomes\n"
    "(a+(b-a)*clock); rendered as an animation with clock from 0 to 1, the\n"
    "third scene moves the start scene into the end scene.\n"
    "\n"
    "LISTFILE holds the three file names, separated by blanks or line ends:\n"
    "the start scene, the end scene and the output scene. Without it, or when\n"
    "it cannot be read or holds fewer than three names, the tool asks:\n"
    "\n"
    "  Enter FileName 1.>      the start scene (empty answer: t1.txt)\n"
    "  Enter FileName 2.>      the end scene (empty answer: t2.txt)\n"
    "  Enter Output FileName>  the output scene (empty answer: no output,\n"
    "                          the scenes are only compared)\n"
    "\n"
    "  -h, --help   show this text\n"
    "  --version    show the version\n"
    "\n"
    "The manual: man scenetween; with the Windows zip, README.txt.\n";

const std::string version_line = std::string("scenetween ") + version + "\n";

}  // namespace

std::string_view option_text(std::string_view arg) {
  if (arg == "--help" || arg == "-h") return usage;
  if (arg == "--version") return version_line;
  return {};
}

}  // namespace scenetween

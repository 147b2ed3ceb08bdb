// The command-line options: --help, -h and --version.
#pragma once

#include <string_view>

namespace scenetween {

// The text to print for the first argument arg: the usage for --help or
// -h, "scenetween VERSION" for --version; empty for anything else, which
// names a list file. The caller reads a file of the option's name as the
// list file all the same.
std::string_view option_text(std::string_view arg);

}  // namespace scenetween

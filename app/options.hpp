// The texts of --help and --version.
#pragma once

#include <string_view>

namespace scenetween {

// The usage, for --help and -h.
std::string_view usage_text();
// "scenetween VERSION", for --version.
std::string_view version_text();

}  // namespace scenetween

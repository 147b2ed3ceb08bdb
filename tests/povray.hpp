// Tests that need the renderer: without povray they skip, but in CI, which
// installs it, they fail.
#pragma once

#include <cstdlib>
#include <string>

namespace scenetween::testing {

inline bool have_povray() { return std::system("povray --version >/dev/null 2>&1") == 0; }

}  // namespace scenetween::testing

// Ends the test without povray: a skip, or in CI (CI=true) a failure.
#define SCENETWEEN_NEED_POVRAY()                                                  \
  do {                                                                            \
    if (!::scenetween::testing::have_povray()) {                                  \
      if (const char* ci = std::getenv("CI"); ci && std::string(ci) == "true")    \
        FAIL() << "povray is not installed";                                      \
      GTEST_SKIP() << "povray is not installed";                                  \
    }                                                                             \
  } while (false)

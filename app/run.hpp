// Run control: names, opening the files, the morph loop, the end.
#pragma once

namespace scenetween {

// Runs the tool; the result is the process exit status.
int run(int argc, char** argv);

}  // namespace scenetween

// The command-line form: scenetween [OPTIONS] [-o OUTPUT] START END, read
// the way GNU tools read their options.
#pragma once

#include <string>
#include <vector>

namespace scenetween {

// The shape of the move between --at's two clocks.
enum class Ease { linear, in, out, in_out };

// What the clock does to the morph: the options --at, --ease and --clock.
struct Timing {
  // --at: the clocks at which the move starts and ends, as POV-Ray's
  // single-precision clock holds them.
  float t0 = 0, t1 = 1;
  Ease ease = Ease::linear;
  // Whether --at or --ease was given: then the output declares the local
  // time of the move.
  bool shaped = false;
  std::string clock = "clock";  // --clock, or POV-Ray's own
};

// Whether the arguments (argv[0] first) are the command-line form: the
// first one begins with '-' and names no file that exists; else they are
// the list-file form. exists tells whether a name is there.
bool command_line_form(const std::vector<std::string>& args, bool (*exists)(const char*));

struct CommandLine {
  enum Kind { run, help, version, usage_error } kind = run;
  // For a usage error: what is wrong, one line without "scenetween: ".
  std::string error;
  std::string scenes[2];  // START and END
  std::string output;     // -o
  bool has_output = false;
  Timing timing;
  bool quiet = false;
  bool verbose = false;  // -v: a note for each line that glides
};

// Reads args (argv[0] first). Options and operands may come in any order;
// "--" ends the options; a long option may be given by any prefix that
// names one alone, with its value after '=' or as the next argument;
// short options may be joined (-qo out.pov). --help and --version take
// effect where they stand: a usage error before them wins, anything after
// them is not read.
CommandLine parse_command_line(const std::vector<std::string>& args);

}  // namespace scenetween

// The frame check: generated scene pairs (tests/scene_generator.hpp)
// morphed by the tool and rendered with POV-Ray at clock 0, 0.25, 0.5,
// 0.75 and 1. Every frame must parse, clock 0 must render as the start
// scene and clock 1 as the end scene.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/process.hpp"

namespace scenetween::testing {

struct PairResult {
  std::uint64_t seed = 0;
  std::string edits;       // what the generator did, from ScenePair
  bool skipped = false;    // a scene of the pair does not parse itself
  bool tool_failed = false;  // the tool did not end with status 0
  int frames = 0;          // frames rendered
  int broken = 0;          // frames that do not parse
  int ends_missed = 0;     // clock 0 or 1 parses but is not its scene's image
  std::string why;         // each failure: the clock and POV-Ray's error line

  bool failed() const { return tool_failed || broken > 0 || ends_missed > 0; }
};

struct Figures {
  int pairs = 0, skipped = 0, tool_failed = 0, frames = 0, broken = 0, ends_missed = 0;
  std::vector<PairResult> failures, skips;  // in the order of the seeds
};

// Generates the pair of seed and checks it in folder dir (which exists)
// with the tool that command starts: start.pov, end.pov, the tool's
// out.pov and messages (tool.txt) and the images are left there.
PairResult check_pair(std::uint64_t seed, const std::string& dir,
                      const std::vector<std::string>& command);

// Checks the pair of each seed with the tool under test (tool_command()),
// jobs pairs at a time, each in a fresh
// folder. The files of a failing pair are copied to keep/seed-N (made as
// needed; a seed's folder from an earlier run is removed first) with
// report.txt: the seed, the edits, the command and each failure.
Figures check_pairs(const std::vector<std::uint64_t>& seeds, int jobs, const std::string& keep);

// "pairs P, skipped S, frames F, broken B, ends missed E, tool failed T"
std::string figure_line(const Figures& figures);

}  // namespace scenetween::testing

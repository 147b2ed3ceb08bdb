// The morph of two scene texts held in memory, for the morph tests: one
// set-up that every table runs through.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "morph/morph.hpp"

namespace scenetween {

// How a test runs the morph: the output on or off, the input buffers and
// read chunks, the longest line whose tokens are stored, the aligner's
// bounds, whether notes are taken, the clock the output follows, whether
// pairs that glide get notes, and whether the end scene can be read again
// (a file) or not (a pipe).
struct RunSetup {
  bool output_on = true;
  std::size_t buffer = 1 << 18;
  std::size_t chunk = 1 << 20;
  std::size_t stored_line_max = default_stored_line_max;
  AlignBounds bounds = {};
  bool notes = false;
  ClockText clock = {};
  bool glides = false;  // a note for each pair that glides too
  // The scenes can be read again (files, not pipes): numbers that count
  // switch, and long stretches switch whole.
  bool read_twice = true;
};

// text as it reads where the morph follows name instead of POV-Ray's
// clock: its expressions (both forms) and switches.
inline std::string with_clock(std::string text, const std::string& name) {
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{"*clock) ", "*" + name + ") "},
        {"*(1-clock)+", "*(1-" + name + ")+"},
        {"#if (clock < 0.5)\n", "#if (" + name + " < 0.5)\n"},
        {"#if (clock >= 0.5)\n", "#if (" + name + " >= 0.5)\n"}})
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  return text;
}

// What a run wrote: the output, the console, the notes (with names a.pov
// and b.pov) and the tally.
struct MorphRun {
  std::string output, console, notes;
  MorphTally tally;
};

inline MorphRun run_texts(unsigned workers, const std::string& a, const std::string& b,
                          const RunSetup& s = {}) {
  StringSource s1(a, s.chunk, !s.read_twice), s2(b, s.chunk, !s.read_twice);
  SceneInput in1(s1, s.buffer), in2(s2, s.buffer);
  TokenList l1, l2;
  MorphRun r;
  Writer out(&r.output), console(&r.console), err(&r.notes);
  Notes notes;
  if (s.notes) notes = {&err, {"a.pov", "b.pov"}};
  notes.glides = s.glides;
  r.tally = run_morph(in1, in2, s.output_on ? &out : nullptr, l1, l2, console, notes,
                      s.stored_line_max, workers, s.bounds, s.clock);
  out.flush();
  console.flush();
  err.flush();
  return r;
}

}  // namespace scenetween

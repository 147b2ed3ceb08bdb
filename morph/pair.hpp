// Merging one differing pair of lines: tokenized, counted, walked token
// against token.
#pragma once

#include <cstddef>
#include <string_view>

#include "morph/switches.hpp"
#include "scene/tokens.hpp"

namespace scenetween {

// How the merge of a pair ended.
enum class PairEnd {
  merged,         // every token walked: one merged line
  switched,       // the walk ended early: written as a switch at clock 0.5
  kept,           // the walk ended early where no switch may stand: the start's line
  counts_differ,  // different token counts: nothing written, the comparison ends
};

struct PairResult {
  PairEnd end = PairEnd::merged;
  std::size_t interpolated = 0;  // numbers written as expressions
  // Where the walk ended early: the two tokens (into the lines' texts), and
  // whether their classes differ (else they are not numbers).
  std::string_view token1, token2;
  bool classes_differ = false;
  // A '//' inside a string ended a line's tokens: the pair went out whole.
  bool string_cut = false;
  std::size_t count1 = 0, count2 = 0;  // the token counts
};

// Tokenizes a differing pair of lines into list1 and list2 (or, when a
// line is longer than stored_line_max, only counts its tokens), reports on
// console and writes to out (null: nothing is written) the merged line:
// equal tokens back to back and each pair of differing numbers a, b as
// " (a+(b-a)*clock) ". Where the walk ends early, the pair is written as a
// switch of both lines' rest, or, where before (the start scene up to this
// line) or the lines themselves let no switch stand, as the start's line.
// Different token counts are reported, and nothing is written.
PairResult merge_pair(std::string_view line1, std::string_view line2, TokenList& list1,
                      TokenList& list2, Writer* out, Writer& console,
                      std::size_t stored_line_max, const Blocks& before);

}  // namespace scenetween

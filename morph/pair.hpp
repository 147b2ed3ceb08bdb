// Merging one differing pair of lines: tokenized, counted, walked token
// against token.
#pragma once

#include <cstddef>
#include <string_view>

#include "morph/clock.hpp"
#include "morph/pair_result.hpp"
#include "scene/blocks.hpp"
#include "scene/list_counts.hpp"
#include "scene/tokens.hpp"
#include "scene/writer.hpp"

namespace scenetween {

// Tokenizes a differing pair of lines into list1 and list2 (or, when a
// line is longer than stored_line_max, only counts its tokens), reports on
// console and writes to out (null: nothing is written) the merged line:
// equal tokens back to back and each pair of differing numbers a, b as
// " (a+(b-a)*clock) " (or its other form, put_expression). Where the walk
// ends early, the pair is written as a switch of both lines' rest, or,
// where before (the start scene up to this line) or the lines themselves
// let no switch stand, as the start's line;
// with anywhere, a switch may stand here whatever before holds.
// Different token counts are reported, and nothing is written. The
// expressions and switches follow clock's name. A list's count does not
// glide: the pair switches there, with lists the text before both lines
// where the look back may need it (list_counts.hpp). With whole_lists, at
// the count of a list that switches whole (sor, lathe) nothing is written
// but the console, and the end is PairEnd::whole_list: the caller switches
// the object's lines from there.
PairResult merge_pair(std::string_view line1, std::string_view line2, TokenList& list1,
                      TokenList& list2, Writer* out, Writer& console,
                      std::size_t stored_line_max, const Blocks& before,
                      const ClockText& clock = standard_clock(), const ListContext& lists = {},
                      bool anywhere = false, bool whole_lists = false);

}  // namespace scenetween

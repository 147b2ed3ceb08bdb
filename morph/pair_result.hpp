// What the merge of a differing pair of lines gives back, and the console
// line of a pair of numbers that it writes for each interpolation.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "morph/number.hpp"
#include "scene/writer.hpp"

namespace scenetween {

struct CountReason;

// How the merge of a pair ended.
enum class PairEnd {
  merged,         // every token walked: one merged line
  switched,       // the walk ended early: written as a switch at clock 0.5
  kept,           // the walk ended early where no switch may stand: the start's line
  counts_differ,  // different token counts: nothing written, the comparison ends
  // Where asked (merge_pair's whole_lists): the walk ended at the count of
  // a list that switches whole (whole_list below); nothing written.
  whole_list,
};

struct PairResult {
  PairEnd end = PairEnd::merged;
  std::size_t interpolated = 0;  // numbers written as expressions
  // Where the walk ended early: the two tokens (into the lines' texts), and
  // whether their classes differ (else they are not numbers).
  std::string_view token1, token2;
  bool classes_differ = false;
  // The walk ended at a list's count (list_counts.hpp): two numbers.
  bool list_count = false;
  // That list switches whole with its count (CountMatch::whole(): sor,
  // lathe), from that line to the end of its object.
  bool whole_list = false;
  // The walk ended at a number of a pair that counts (morph/counts.hpp),
  // for the note.
  const CountReason* counts = nullptr;
  // The list's count is seed()'s argument (CountMatch::seed()).
  bool seed = false;
  // The walk ended at equal tokens that white space parts in one line
  // only, where it makes one name or number of two (runs_on): x1 and x 1.
  // token1 and token2 then hold both tokens with what stands between.
  bool spacing = false;
  // A '//' inside a string ended a line's tokens: the pair went out whole.
  bool string_cut = false;
  std::size_t count1 = 0, count2 = 0;  // the token counts
};

// The most bytes the console line of an interpolated pair takes, from
// numbers printed in at most m bytes each.
constexpr std::size_t numbers_line_room(std::size_t m) { return 2 * m + 8; }

// Writes the console line of an interpolated pair, "a -> b ..", at o from
// the numbers as printed, and returns its end.
inline char* put_numbers(char* o, std::string_view a, std::string_view b) {
  copy_short(o, a.data(), a.size());
  o += a.size();
  std::memcpy(o, " -> ", 4);
  o += 4;
  copy_short(o, b.data(), b.size());
  o += b.size();
  std::memcpy(o, " ..\n", 4);
  return o + 4;
}

// The same line into console, from numbers of any printed length.
inline void report_numbers(Writer& console, std::string_view a, std::string_view b) {
  char* start = console.room(numbers_line_room(number_text_max));
  console.commit(static_cast<std::size_t>(put_numbers(start, a, b) - start));
}

}  // namespace scenetween

// Where a scene uses a name as a number that counts or names something:
// an array's size or index, a #switch, #case or #range value, the whole
// condition of an #if or #elseif, the argument of seed(); and the lines of
// mesh2's index lists (face_indices, normal_indices, uv_indices), whose
// numbers name items of other lists. A value between two such numbers
// means nothing to POV-Ray (or breaks the scene), so a number there
// switches rather than glide.
//
// The uses of a declared name may come after its declaration, so the scene
// is scanned whole, once, before they are asked for. What an #include'd
// file does is not seen.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace scenetween {

// How a name counts, and the line where it is first used so.
struct CountUse {
  enum Kind : unsigned char { size, index, selector, condition, seed };
  Kind kind = size;
  std::size_t line = 0;
};

// The words of a use for a note: "used as an array size".
const char* count_use_words(CountUse::Kind kind);

// An index list: its keyword's line, and the lines from its '{' to its
// '}'.
struct IndexList {
  std::string_view keyword;  // a constant text
  std::size_t keyword_line = 0, first = 0, last = 0;
};

struct SceneCounts {
  std::unordered_map<std::string, CountUse> uses;  // the first use of each name
  std::vector<IndexList> lists;                    // in the order of their lines
  const CountUse* use(std::string_view name) const;
  // The index list that line stands in, or null.
  const IndexList* list_at(std::size_t line) const;
};

// Scans a scene's whole text, fed in pieces of any size, in order
// (strings and comments are passed over; the text ends at a 0x1A byte, as
// text mode reads it).
class CountScan {
 public:
  CountScan();
  ~CountScan();
  CountScan(const CountScan&) = delete;
  CountScan& operator=(const CountScan&) = delete;
  void feed(std::string_view piece);
  SceneCounts finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The scan of a whole text at once.
SceneCounts scan_counts(std::string_view text);

}  // namespace scenetween

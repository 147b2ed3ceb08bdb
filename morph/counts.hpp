// The differing pairs whose numbers count or name something and so switch
// rather than glide: the declaration of a name that counts (an integer in
// both scenes, count_uses.hpp tells the uses), and the lines of a mesh2's
// index lists. Both scenes are scanned whole the first time a pair may be
// one, read again by name; a scene that cannot be read twice (a pipe) is
// not, and a note says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "scene/bytes.hpp"
#include "scene/count_uses.hpp"

namespace scenetween {

// Reads a scene's whole text again, side 0 the start's and 1 the end's,
// into take piece by piece, in order; false where it cannot be read twice
// or a read failed.
using ReadScene =
    std::function<bool(int side, const std::function<void(std::string_view)>& take)>;

// Why a pair's numbers do not glide.
struct CountReason {
  // A declared name that counts, or the keyword of the index list the pair
  // stands in (list).
  std::string_view name;
  bool list = false;
  const char* words = "";  // the use, count_use_words()
  int side = 0;            // the scene of the use or of the list
  std::size_t line = 0;    // the use's line, or the list's keyword's
};

// Whether a differing pair may be one whose numbers count, from the start
// scene's line: it opens with a '#' (a declaration), or holds no '.' (a
// line of indices). Asked of every differing pair: most lines of numbers
// hold a '.' in their first bytes.
inline bool may_count_pair(std::string_view line1) {
  if (line1.size() >= 16) {
    // The usual line of numbers: its first byte that is no space opens no
    // directive, and a '.' stands in its first sixteen bytes.
    const char* s = line1.data();
    std::uint64_t a = bytes::load8(s), b = bytes::load8(s + 8);
    std::uint64_t x = a ^ (' ' * bytes::ones);
    if (x != 0) {
      char first = s[__builtin_ctzll(x) / 8];
      if (first != '#' && first != '\t' && (bytes::equal_bytes(a, '.') | bytes::equal_bytes(b, '.')))
        return false;
    }
  }
  std::size_t i = 0;
  while (i < line1.size() && (line1[i] == ' ' || line1[i] == '\t')) ++i;
  if (i < line1.size() && line1[i] == '#') return true;
  return line1.find('.', i) == line1.npos;
}

// Whether line declares a name (#declare or #local) with an integer: the
// name, else empty.
std::string_view integer_declaration(std::string_view line);

class CountingNumbers {
 public:
  void read_with(ReadScene read) { read_ = std::move(read); }
  // Why the numbers of the differing pair line1, line2 do not glide, or
  // null; numbers() gives both lines' numbers, asked only where a pair may
  // be one.
  template <class Numbers>
  const CountReason* reason(std::string_view line1, std::string_view line2, Numbers numbers) {
    if (!may_count_pair(line1) || !read_) return nullptr;
    auto [n1, n2] = numbers();
    return find(line1, line2, n1, n2);
  }
  // A note, once, for a scene that could not be scanned: whether one
  // waits, and the note.
  bool note_waits() const { return !note_.empty(); }
  std::string take_note() { return std::exchange(note_, {}); }
  // The notes' names of the scenes.
  void name_scenes(std::string_view a, std::string_view b) {
    names_[0] = a;
    names_[1] = b;
  }

 private:
  const CountReason* find(std::string_view line1, std::string_view line2, std::size_t n1,
                          std::size_t n2);
  void scan();

  ReadScene read_;
  bool scanned_ = false;
  bool whole_[2] = {false, false};  // each scene was read again
  SceneCounts counts_[2];
  std::string_view names_[2];
  std::string note_;
  CountReason reason_;
};

}  // namespace scenetween

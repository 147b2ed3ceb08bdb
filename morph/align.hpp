// The line aligner: the rest of two scenes, once their walk in step has
// ended, paired line with line by the fewest lines added and removed, in a
// window of bounded size, so that what follows an edit is paired again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scene/blocks.hpp"
#include "scene/line_reader.hpp"

namespace scenetween {

// Whether two lines match: equal, or with the same tokens but for the text
// of their numbers (the same skeleton). Lines without tokens match only
// when equal. A line feed, white space between tokens and what stands
// after a '//' do not count, as for the tokenizer.
bool lines_match(std::string_view a, std::string_view b);

// How far a search may look. Past either window or the edits, the next
// unaligned_lines lines of both scenes are paired line against line and
// the search starts again after them. So an aligner holds at most
// window_lines lines and window_bytes bytes of each scene (and one line
// more, however long: the next one it pairs), and a search's trace of
// (edits + 1) (edits + 2) / 2 points. The defaults below are the tool's.
struct AlignBounds {
  std::size_t window_lines = 8192;      // per scene
  std::size_t window_bytes = 4 << 20;   // per scene
  std::size_t edits = 256;              // lines added and removed in one search
  std::size_t unaligned_lines = 256;    // paired line against line where a search fails
  std::size_t confirm = 3;              // matching lines in a row that end a gap
  std::size_t slide = 16;               // matched pairs an insertion may slide up over
  std::size_t shift = 3;                // more edits a search tries for fewer look-alikes
  // Not the alignment's, but bounded with it: what a switch that grows
  // holds before it must stand (hold.hpp), about 1 MiB of each scene.
  std::size_t hold_bytes = 2 << 20;
};

// The lines of one scene, one at a time.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // Puts the next line, line feed included where it has one, in line, valid
  // until the next call; false at the end of the scene or when a read fails.
  virtual bool next(std::string_view& line) = 0;
  virtual bool failed() const = 0;
  // What the scene's text before that line leaves open; at the end, what
  // the whole text leaves open.
  virtual Blocks blocks() = 0;
  // The scene's bytes from the start, read on their own; null where they
  // cannot be read twice.
  virtual std::unique_ptr<ByteSource> again() const { return nullptr; }
};

// One step of an alignment, in the order of the lines. Its lines point into
// the aligner's window and stay valid until the next call of next().
struct AlignStep {
  enum Kind : unsigned char {
    match,      // a line of each scene, and they match
    gap,        // the lines of either scene or both between two matches
    unaligned,  // a line of each scene (or of the one that has not ended),
                // paired line against line because no alignment was found
  };
  Kind kind = match;
  bool first = false;  // unaligned: the first of its run
  std::span<const std::string_view> lines[2];
  // In each scene, the blocks open before the step's lines and after them.
  Blocks before[2], after[2];
};

// Aligns two scenes, pulling their lines from a and b as it needs them. A
// search starts where a pair does not match: from there, the alignment
// with the fewest lines added and removed that is followed by
// bounds.confirm matching pairs (or by the end of both scenes), by Myers'
// O(ND) search from both heads, which reads no further than the gap and
// the pairs that confirm it. The last bounds.slide matched pairs are held
// back: a pure insertion or removal slides up over them while each pairs
// as well after the slide (a held line is equal to the last line of the
// gap), as far as a pair that was not equal becomes so. A copy inserted
// before its original so leaves the original paired with itself.
class Aligner {
 public:
  Aligner(LineSource& a, LineSource& b, const AlignBounds& bounds = {});

  // The next step; false at the end of both scenes, or once a read failed
  // (then failed()).
  bool next(AlignStep& step);
  bool failed() const { return failed_; }

 private:
  struct Line {
    std::size_t at, size;  // in the side's text, counted from its base
    std::uint64_t key;
    bool keyed;
    Blocks before;
  };
  // The window of one scene: its lines in a ring, their text in one string.
  struct Side {
    LineSource* source;
    std::string text;
    std::size_t base = 0;   // the offset of text[0] since the scene began
    std::size_t bytes = 0;  // of the lines in the window
    std::vector<Line> ring;  // a power of two long
    std::size_t head = 0, count = 0;
    bool ended = false;
    Blocks end_blocks;  // once ended

    Line& line(std::size_t i) { return ring[(head + i) & (ring.size() - 1)]; }
    const Line& line(std::size_t i) const { return ring[(head + i) & (ring.size() - 1)]; }
  };
  // A step found, in lines taken from the front of each side.
  struct Pending {
    AlignStep::Kind kind;
    std::size_t lines[2];
    bool first;
  };

  bool load(int side, std::size_t i);
  std::string_view view(int side, std::size_t i) const;
  Blocks blocks_before(int side, std::size_t i);
  bool matches(std::size_t i, std::size_t j);
  void release();
  void hand_out(AlignStep& step, AlignStep::Kind kind, std::size_t n0, std::size_t n1,
                bool first);
  void queue(AlignStep::Kind kind, std::size_t n0, std::size_t n1, bool first = false);
  void queue_held(std::size_t n);
  void search();
  void take_path(const std::vector<char>& ops);
  bool slide(std::size_t (&gap)[2]);

  Side sides_[2];
  AlignBounds bounds_;
  bool failed_ = false;
  std::size_t held_ = 0;  // matched pairs after the queued steps' lines
  std::deque<Pending> pending_;
  std::size_t queued_[2] = {0, 0};  // lines of the pending steps
  std::size_t out_[2] = {0, 0};     // lines of the step handed out
  std::size_t unaligned_left_ = 0;
  bool unaligned_first_ = false;
  std::vector<std::string_view> views_[2];
  // The search's furthest points, one row of diagonals per edit count.
  struct Reach {
    long x;
    bool down;  // reached by an added line (else by a removed one)
    std::uint32_t alike;  // pairs on the path there that only look alike
  };
  std::vector<Reach> trace_;
};

}  // namespace scenetween

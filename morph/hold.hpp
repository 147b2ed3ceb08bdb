// Switches that grow: where a pair of lines cannot glide and no switch may
// stand around it alone (inside brackets, an array, a comment or a string
// across lines, a declaration's value, a macro body, or where its block
// directives do not balance), the switch wraps the smallest stretch of both
// scenes around it that begins and ends where both take a directive, with
// the same block directives open.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morph/clock.hpp"
#include "morph/notes.hpp"
#include "scene/blocks.hpp"
#include "scene/writer.hpp"

namespace scenetween {

// A place between lines: whether both scenes take a directive there, the
// block directives each has open, the numbers of the lines after it, and
// what each scene leaves open there.
struct HoldPoint {
  bool free = false;
  std::size_t depth[2] = {0, 0};
  std::size_t line[2] = {0, 0};
  Blocks before;      // the start scene's
  Blocks end_before;  // the end scene's
};

// How many switches the hold wrote and how many lines it kept, and the
// numbers that glide in what a trouble left as it was merged.
struct HoldTally {
  std::size_t switched = 0, kept = 0, interpolated = 0;
};

// A pair that cannot glide, as the hold takes it: its start's and end's
// version (merged as far as they glide), the numbers of its lines, and the
// head and reason of its note (empty: no notes), to which the hold adds how
// it ended.
struct HoldTrouble {
  std::string_view start, end;
  std::size_t line[2] = {0, 0};
  std::string note;
  bool whole = false;  // the lines went out whole
  // A pair of lines, which the tally counts; else a line without tokens
  // of one scene, in a string or a comment, that the walk passed over.
  bool pair = true;
  // Where given (a whole list's lines): what goes out in place of the
  // start's version where the switch cannot stand but for the hold's
  // bound (the scenes end, no place before it), as the pair was merged on
  // its own, with that merge's note (whole) and tally in place of the
  // hold's; or, with merged_kept, as a pair that cannot glide in the hold
  // (merged_note its head and reason, merged_whole its lines whole).
  bool fallback = false;
  bool merged_kept = false, merged_whole = false;
  std::string_view merged;
  std::string merged_note;
  HoldTally merged_tally;
};


// Holds the output from the last place where a switch could begin until it
// is known whether one must: text is the same in both branches, a trouble
// has a version for each. Where no trouble needs them, held lines go out
// as they are. The hold starts where the walk leaves a place where nothing
// is open, and ends where it comes back to one; only the caller's thread
// uses it.
//
// What is held is bounded: past bound bytes (the text and the end's
// versions), the oldest place a switch could begin is given up; where an
// open switch would need it, the start's lines stand (with a note), as
// where the scenes end inside the stretch.
class Hold {
 public:
  // out: where held text goes (null: nowhere, but the switches and notes
  // are the same); note: writes a note in order, and notes names the
  // scenes in them.
  Hold(Writer* out, std::function<void(std::string_view)> note, const Notes& notes,
       const ClockText& clock, std::size_t bound);

  bool active() const { return active_; }
  // Whether a switch is open: troubles wait for its end.
  bool switch_open() const { return open_; }
  // Starts holding at p, where both scenes are free.
  void begin(const HoldPoint& p);
  // The place before the next text or trouble.
  void point(const HoldPoint& p);
  // The place before the next text, where the code before it ends in a
  // name: whether a switch may stand there depends on the next line with
  // tokens, which may open the name's subscript. settle() says, with
  // free, whether it may (the place's own blocks permitting); lines
  // without tokens held meanwhile stay after it. While a place waits,
  // places after it are not taken, and a trouble drops it.
  void defer(const HoldPoint& p);
  void settle(bool free);
  // Text of both scenes; low: the fewest block directives each scene has
  // open within it (below 0 where it closes more than are open).
  void text(std::string_view text, const long (&low)[2]);
  void trouble(const HoldTrouble& t, const long (&low)[2]);
  // A note of a line in the text, written in order with the troubles'.
  void note(std::string text);
  // The scenes (or the comparison) end: what is held goes out, an open
  // switch as the start's lines. how: why, for the notes.
  void end(const char* how);
  // Each scene's text as read (side 0 the start's, 1 the end's, lines
  // without tokens included), kept from the oldest place on.
  void read(int side, std::string_view text);
  void read_both(std::string_view text) {
    read(0, text);
    read(1, text);
  }
  // Where the token counts of a pair differ: the output from the oldest
  // place a switch could begin at is dropped, what is held before it goes
  // out, and the hold ends. rest gets both scenes' text from that place,
  // and from the place itself: there the rest of both scenes can be
  // aligned, with every block it stands in. False, and nothing done, where
  // that text was not kept (past the bound) or no place is left.
  bool back_up(std::string (&rest)[2], HoldPoint& from);

  // What the hold did since the last call.
  HoldTally take_tally() { return std::exchange(tally_, HoldTally{}); }

 private:
  struct Place {
    std::size_t at;  // in text_
    std::size_t depth[2];
    std::size_t line[2];
    Blocks before;         // the start scene's
    Blocks end_before;     // the end scene's
    std::size_t read[2];  // in read_
  };
  Place place(const HoldPoint& p) const {
    return {text_.size(), {p.depth[0], p.depth[1]}, {p.line[0], p.line[1]}, p.before,
            p.end_before, {read_[0].size(), read_[1].size()}};
  }
  struct Held {
    std::size_t at, size;  // the start's version in text_
    std::string end;
    std::size_t line[2];
    std::string note;
    bool whole;
    bool pair;
    bool own = false;  // no trouble: a note written as it is (note())
    bool fallback = false;  // HoldTrouble's
    bool merged_kept = false, merged_whole = false;
    std::string merged, merged_note;
    HoldTally merged_tally;
  };
  static std::size_t pairs(const std::vector<Held>& held);
  void point_at(const HoldPoint& p, Place here);
  void drop_below(const long (&low)[2]);
  void close(const HoldPoint& p, Place& here);
  void give_up(const char* how, bool merged = true);
  void fall_back(const Held& h, const char* how);
  void flush_to(std::size_t at);
  void bound();
  void kept_note(const Held& h, const char* how);
  void trim_read();

  Writer* out_;
  std::function<void(std::string_view)> note_;
  const Notes& notes_;
  const ClockText& clock_;
  std::size_t bound_;
  std::string beyond_;  // the note's reason past it
  bool active_ = false;
  std::string text_;
  // Places where a switch could begin, oldest first; none has fewer open
  // block directives in both scenes than one after it.
  std::vector<Place> places_;
  // The place that waits for settle(), where waiting_.
  bool waiting_ = false;
  HoldPoint waiting_point_;
  Place waiting_place_{};
  bool dropped_ = false;  // places given up past the bound since the last free one
  // The open switch: where it begins, and the troubles in it.
  bool open_ = false;
  Place start_{};
  std::vector<Held> held_;
  std::size_t held_bytes_ = 0;  // of the end's versions
  // Both scenes' text as read since the first place, while read_kept_.
  std::string read_[2];
  bool read_kept_ = false;
  HoldTally tally_;
};

}  // namespace scenetween

// The morph loop's two kinds of work, equal lines and differing pairs,
// done in order in the caller's thread or, for pairs, in worker threads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "morph/counts.hpp"
#include "morph/hold.hpp"
#include "morph/notes.hpp"
#include "morph/pair.hpp"
#include "scene/joined_thread.hpp"
#include "scene/line_reader.hpp"
#include "scene/list_counts.hpp"
#include "scene/tokens.hpp"
#include "scene/writer.hpp"

namespace scenetween {

// The place of a differing pair: the start scene's state before it, and
// the numbers of both lines in their files, from 1.
struct PairPlace {
  Blocks before;
  std::size_t line1 = 0, line2 = 0;
  // Both scenes are free before and after the pair, and its lines are
  // whole in block directives: a switch of the pair may stand.
  bool anywhere = false;
};

// What a run of the morph loop did, for its summary. kept: the lines where
// the start scene's text stands for the end scene's (a pair, or a gap past
// the aligner's window).
struct MorphTally {
  std::size_t interpolated = 0, switched = 0, kept = 0;
  bool counts_differed = false;
  PairPlace end;  // the pair whose counts differed
  // Where the rest of both scenes begins: that pair, or the last place
  // before it where both scenes were free, as far as the output was held;
  // and what the end scene leaves open there.
  PairPlace rest_at;
  Blocks rest_end;
  // In the rest of both scenes, aligned after the counts differed: lines
  // of the end scene added, of the start scene removed, and pairs of lines
  // that match (merged as a pair, or copied where equal).
  std::size_t added = 0, removed = 0, aligned = 0;
  // A stretch of the end scene read again did not give the lines read
  // before (the file changed, or a read failed): the output is not whole.
  bool read_again_failed = false;
  // A stretch that had to be read again kept the start scene's lines, as
  // a scene cannot be read twice (a pipe): the output is written, but its
  // end is not the end scene.
  bool end_not_reached = false;
};

// Takes equal lines and differing pairs in the order of the lines and
// writes their text to out and console in that order. Without workers, and
// where few lines differ, each pair is merged at once. Else the lines are
// copied into batches of a quarter MiB that the workers merge, each into
// text of its own, which goes to out and console batch after batch; a pair
// whose token counts differ ends the text there. A pair with a line longer
// than stored_line_max waits for all batches before it and is merged in the
// caller's thread, with list1 and list2.
//
// The comparison ends at the first pair whose token counts differ. What
// was read from there on (that pair's lines included, and what the workers
// had not yet reached) is kept as the rest of both scenes, for the caller
// to go on with.
class Merger {
 public:
  // The expressions and switches follow clock.
  // hold_max bounds what a switch that grows holds (hold.hpp).
  Merger(Writer* out, Writer& console, const Notes& notes, TokenList& list1, TokenList& list2,
         std::size_t stored_line_max, unsigned workers,
         const ClockText& clock = standard_clock(), std::size_t hold_max = 1 << 20);
  ~Merger();  // drops what was not finished
  Merger(const Merger&) = delete;
  Merger& operator=(const Merger&) = delete;

  // Lines that are the same in both inputs, text and line feeds, and a
  // differing pair. Both return false once the run is known to end at a
  // pair before or at this one: what comes after that pair changes
  // nothing.
  bool equal(std::string_view text);
  // in1 and in2 have read line1 and line2 last: they tell where the lines
  // stand, which is asked for only where a pair needs it (a batch, a note).
  bool pair(std::string_view line1, std::string_view line2, SceneInput& in1, SceneInput& in2);
  // An equal line read on its own, which in1 and in2 have read last: it
  // may open or close what a switch must not cut.
  bool line(std::string_view line, SceneInput& in1, SceneInput& in2);
  // Output is held for a switch that may grow: equal lines must come one
  // by one, through line().
  bool holds() const { return hold_.active(); }
  // While output is held: the place where in1 and in2 stand, before a run
  // of equal lines that take_same_lines() gives with directives (every
  // place in it has the same blocks), and the run, after which they stand
  // at a place like the first. False where the code before ends in a
  // name: the next line must come through line() or pair(), as it tells
  // whether a switch may stand at that place.
  bool place_here(SceneInput& in1, SceneInput& in2);
  bool equal_run(std::string_view text, SceneInput& in1, SceneInput& in2);
  // A line without tokens that side (0 or 1) passed over, where that scene
  // leaves before open: it is not written, but belongs to the rest of that
  // scene once the comparison has ended. Inside a string or a comment from
  // an earlier line it is text, which stands in that scene's branch of
  // the switch around it.
  void passed(int side, std::string_view line, const Blocks& before);
  // Writes what is still held, up to the end of the comparison; in1 and
  // in2 have read their last lines, after which a switch may end where
  // both scenes would take a directive.
  void finish();
  void finish(SceneInput& in1, SceneInput& in2);

  // After finish: the tally, and, when the comparison ended at different
  // token counts, both scenes' text from that pair on, as far as read.
  const MorphTally& tally() const { return tally_; }
  // What the expressions and switches follow.
  const ClockText& clock() const { return clock_; }
  // Where both scenes can be read again whole: a pair whose numbers count
  // (counts.hpp) switches where they differ. Without it, they glide.
  void read_scenes_with(ReadScene read) {
    counts_.read_with(std::move(read));
    counts_.name_scenes(notes_.names[0], notes_.names[1]);
  }
  const std::string& rest(int side) const { return rest_[side]; }

  // For the rest of both scenes once the comparison has ended (after
  // finish): moves the text kept into rest, and takes lines again, from
  // now on writing nothing on the console for a pair. A pair then names its
  // place itself; its token counts are the same (else it goes out whole),
  // so nothing ends the run. text() writes lines as they are,
  // note_in_order() a note after those of the pairs before it.
  void resume_quietly(std::string (&rest)[2]);
  // before: the last lines of each scene before the pair, for the look
  // back of a list's count; null where they are not at hand.
  void pair(std::string_view line1, std::string_view line2, const PairPlace& place,
            const std::string_view* before = nullptr);
  void text(std::string_view text) { equal(text); }
  void note_in_order(std::string_view text);
  // A pair of matching lines merged at once into text, for a branch of a
  // switch; false, and text as it was, where the pair does not merge whole.
  bool merged_text(std::string_view line1, std::string_view line2, const Blocks& before,
                   std::string& text, const std::string_view* text_before = nullptr);
  // Whether a pair of the rest of both scenes merges whole, as pair() would
  // merge it; nothing is written or counted.
  bool merges(std::string_view line1, std::string_view line2, const Blocks& before,
              const std::string_view* text_before = nullptr);
  // Whether a pair of the rest of both scenes holds the count of a list
  // that switches whole (sor, lathe): then counts gets both counts (into
  // the lines). Nothing is written or counted.
  // before: the text of each scene before the lines, as much as is known.
  bool switches_whole(std::string_view line1, std::string_view line2, const Blocks& before,
                      const std::string (&before_text)[2], std::string_view (&counts)[2]);
  // The last bytes of each scene before the rest of both scenes, whole
  // lines, where known: for the look back of a count at its start.
  const std::string& rest_before(int side) const { return rest_before_[side]; }

 private:
  struct Batch;
  Batch& filling() { return *batches_[filling_]; }
  // Whether lines wait in batches (only the caller's thread changes that).
  bool holding() const;
  void count(std::size_t bytes, bool differing);
  void submit();
  void drain();
  void queue_filling();
  void take_free();
  void hand_on_oldest(std::unique_lock<std::mutex>& lock);
  void hand_on(Batch& b);
  void keep_rest(const Batch& b, std::size_t from);
  void took(const PairResult& r, const PairPlace& place, std::string& notes);
  void note(std::string_view text);
  bool held_pair(std::string_view line1, std::string_view line2, SceneInput& in1,
                 SceneInput& in2, const PairResult* merged = nullptr);
  // The object of a list that switches whole (sor, lathe), from its
  // count's line to its closing brace in both scenes: while it is open,
  // no place is free, and its pairs go out as both scenes' own lines.
  bool in_list() const { return list_[0].is_open() || list_[1].is_open(); }
  void open_list(const PairResult& r, std::string_view line1, std::string_view line2);
  void feed_lists(std::string_view text1, std::string_view text2) {
    if (!in_list()) return;
    list_[0].feed(text1);
    list_[1].feed(text2);
  }
  // Whether a pair may part a name from its subscript: either line may
  // end in a name, or opens a subscript after one.
  bool near_name(std::string_view line1, std::string_view line2) const {
    return ends_in_name(line1) || ends_in_name(line2) ||
           (after_name_[0] && opens_subscript(line1)) ||
           (after_name_[1] && opens_subscript(line2));
  }
  // Each scene's text read since: whether its code may end in a name.
  void read_names(std::string_view text1, std::string_view text2);
  HoldPoint point_before(std::string_view line1, std::string_view line2, SceneInput& in1,
                         SceneInput& in2) const;
  void hold_at(std::string_view line1, std::string_view line2, SceneInput& in1, SceneInput& in2,
               bool pair);
  // A worker's loop: a batch's failure goes to the caller with the batch.
  void work() noexcept;
  Writer& pair_console();
  // The look back of the pair in1 and in2 have read last: the inputs, and
  // whether its numbers count.
  ListContext context_of(SceneInput& in1, SceneInput& in2) const {
    ListContext c;
    c.inputs[0] = &in1;
    c.inputs[1] = &in2;
    c.counts = pair_counts_;
    return c;
  }

  Writer* out_;
  Writer& console_;
  TokenList& list1_;
  TokenList& list2_;
  const Notes& notes_;
  const ClockText& clock_;
  std::size_t stored_line_max_;
  bool ended_ = false;  // a pair had different token counts
  // Whether each scene's code so far may end in a name (ends_in_name()).
  bool after_name_[2] = {false, false};
  // After resume_quietly: console text of pairs goes to quiet_console_,
  // which is emptied after each pair, or is dropped with its batch.
  bool quiet_ = false;
  std::string quiet_text_;
  std::unique_ptr<Writer> quiet_console_;
  MorphTally tally_;
  std::string rest_[2];
  std::string rest_before_[2];
  // The hold, and the text of a pair merged into it.
  Hold hold_;
  std::string held_text_;
  // The object of the open whole list in each scene.
  ObjectBraces list_[2];
  // Its count went out as it merged (no switch could stand before it):
  // so do the pairs in it.
  bool list_merged_ = false;
  // The pairs whose numbers count, and whether the pair being merged is
  // one.
  CountingNumbers counts_;
  const CountReason* pair_counts_ = nullptr;

  // Bytes of the first input since the last choice, and of them those in
  // differing lines; whether pairs go to the workers now.
  std::size_t seen_ = 0, differing_ = 0;
  bool batching_;

  // With workers: every batch is free, filled by the caller, queued for a
  // worker or merged, and handed on in the order it was queued.
  std::vector<std::unique_ptr<Batch>> batches_;
  std::size_t filling_ = 0;
  std::vector<std::size_t> free_;
  std::deque<std::size_t> in_order_;  // queued or merged, oldest first
  // What the workers touch too, on cache lines of its own up to the end
  // of the object: else the caller's reads of its own state, and of what
  // stands next to the merger, wait on the workers' writes.
  alignas(64) std::mutex mutex_;
  std::deque<std::size_t> queue_;  // waiting for a worker
  std::condition_variable queued_;  // for the workers
  std::condition_variable merged_;  // for the caller
  bool stop_ = false;
  std::vector<JoinedThread> workers_;
};

}  // namespace scenetween

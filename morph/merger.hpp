// The morph loop's two kinds of work, equal lines and differing pairs,
// done in order in the caller's thread or, for pairs, in worker threads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "scene/tokens.hpp"

namespace scenetween {

// Tokenizes a differing pair of lines into list1 and list2 (or, when a
// line is longer than stored_line_max, only counts its tokens) and writes
// the merged line to out, or reports different token counts on console
// and returns false: the run ends there.
bool merge_pair(std::string_view line1, std::string_view line2, TokenList& list1,
                TokenList& list2, Writer* out, Writer& console, std::size_t stored_line_max);

// Takes equal lines and differing pairs in the order of the lines and
// writes their text to out and console in that order. Without workers, and
// where few lines differ, each pair is merged at once. Else the lines are
// copied into batches of a few dozen KiB that the workers merge, each into
// text of its own, which goes to out and console batch after batch; a pair
// whose token counts differ ends the text there, and the batches after it
// are dropped. A pair with a line longer than stored_line_max waits for
// all batches before it and is merged in the caller's thread, with list1
// and list2.
class Merger {
 public:
  Merger(Writer* out, Writer& console, TokenList& list1, TokenList& list2,
         std::size_t stored_line_max, unsigned workers);
  ~Merger();  // drops what was not finished
  Merger(const Merger&) = delete;
  Merger& operator=(const Merger&) = delete;

  // Lines that are the same in both inputs, text and line feeds, and a
  // differing pair. Both return false once the run is known to end at a
  // pair before or at this one: what comes after that pair changes
  // nothing.
  bool equal(std::string_view text);
  bool pair(std::string_view line1, std::string_view line2);
  // Writes what is still held, up to the end of the run.
  void finish();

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
  void work();

  Writer* out_;
  Writer& console_;
  TokenList& list1_;
  TokenList& list2_;
  std::size_t stored_line_max_;
  bool ended_ = false;  // a pair had different token counts

  // Bytes of the first input since the last choice, and of them those in
  // differing lines; whether pairs go to the workers now.
  std::size_t seen_ = 0, differing_ = 0;
  bool batching_;

  // With workers: every batch is free, filled by the caller, queued for a
  // worker or merged, and handed on in the order it was queued.
  std::vector<std::unique_ptr<Batch>> batches_;
  std::size_t filling_ = 0;
  std::vector<std::size_t> free_;
  std::deque<std::size_t> queue_;     // waiting for a worker
  std::deque<std::size_t> in_order_;  // queued or merged, oldest first
  std::mutex mutex_;
  std::condition_variable queued_;  // for the workers
  std::condition_variable merged_;  // for the caller
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace scenetween

#include "morph/merger.hpp"

#include <exception>
#include <string>
#include <system_error>
#include <utility>

namespace scenetween {

// A run of equal lines, text[start, end1), or a differing pair,
// text[start, end1) and text[end1, end2); start is where the piece before
// ended.
struct Piece {
  enum Kind : unsigned char { equal, pair, passed1, passed2 } kind;
  std::size_t end1, end2;
  PairPlace place;  // of a pair
};

struct Merger::Batch {
  std::string text;
  std::vector<Piece> pieces;
  // Filled by a worker: the batch's output and console text, and whether
  // the run ends at its last pair merged.
  std::string out_text, console_text;
  // The notes, each with the length of console text before it.
  std::vector<std::pair<std::size_t, std::string>> notes;
  MorphTally tally;
  bool ends_run = false;
  std::size_t end_piece = 0;  // where the run ends, if it does
  std::exception_ptr failure;
  bool merged = false;  // under the mutex

  // Piece i's text: its equal lines or passed line, or a pair's first
  // line; and a pair's second line.
  std::string_view first(std::size_t i) const {
    std::size_t start = i ? pieces[i - 1].end2 : 0;
    return std::string_view(text).substr(start, pieces[i].end1 - start);
  }
  std::string_view second(std::size_t i) const {
    return std::string_view(text).substr(pieces[i].end1, pieces[i].end2 - pieces[i].end1);
  }

  void clear() {
    text.clear();
    pieces.clear();
    out_text.clear();
    console_text.clear();
    notes.clear();
    tally = {};
    ends_run = false;
    failure = nullptr;
    merged = false;
  }
};

namespace {

// A token as a note names it: cut where it is long.
void append_token(std::string& s, std::string_view t) {
  constexpr std::size_t most = 40;
  if (t.size() <= most) {
    s += t;
  } else {
    s += t.substr(0, most);
    s += "...";
  }
}

// The note on a pair whose walk ended early or whose counts differ:
// "scenetween: START:N: END:M: what happened". output: whether the rest of
// the scenes is written.
void append_note(std::string& s, const Notes& notes, const PairPlace& place, const PairResult& r,
                 bool output) {
  s += "scenetween: ";
  s += notes.names[0];
  s += ':';
  s += std::to_string(place.line1);
  s += ": ";
  s += notes.names[1];
  s += ':';
  s += std::to_string(place.line2);
  s += ": ";
  if (r.end == PairEnd::counts_differ) {
    s += std::to_string(r.count1) + " tokens against " + std::to_string(r.count2) +
         (output ? "; the comparison ends, and the rest of both scenes switches at clock 0.5, "
                   "line against line\n"
                 : "; the comparison ends\n");
    return;
  }
  if (r.string_cut) {
    s += "a // inside a string ends the tokens of a line";
  } else {
    append_token(s, r.token1);
    s += " and ";
    append_token(s, r.token2);
    s += r.classes_differ ? " are tokens of different kinds" : " are not numbers";
  }
  const char* whole = r.string_cut ? " whole" : "";
  if (r.end == PairEnd::switched) {
    s += "; the line switches";
    s += whole;
    s += " at clock 0.5\n";
  } else {
    s += "; no switch can stand here (a block directive, or inside brackets or an array across "
         "lines), so the start scene's line is kept";
    s += whole;
    s += "\n";
  }
}

// Adds the result of a pair to tally, and its note, if it has one, to text.
void take_result(MorphTally& tally, const PairResult& r, const PairPlace& place,
                 const Notes& notes, bool output, std::string& text) {
  tally.interpolated += r.interpolated;
  if (r.end == PairEnd::merged) return;
  if (r.end == PairEnd::switched) ++tally.switched;
  if (r.end == PairEnd::kept) ++tally.kept;
  if (notes.err) append_note(text, notes, place, r, output);
}

// A batch is queued once its lines hold this many bytes: its merged texts,
// which go to the writing threads as they are, then make writes of about a
// MiB. Smaller batches cost more CPU in writes and hand-overs; larger ones
// hold more memory for little gain.
constexpr std::size_t batch_bytes = 1 << 18;
// Lines are merged in batches from the start, and then while at least a
// quarter of the last window of bytes stood in differing lines.
constexpr std::size_t window = 1 << 18;

}  // namespace

Merger::Merger(Writer* out, Writer& console, const Notes& notes, TokenList& list1,
               TokenList& list2, std::size_t stored_line_max, unsigned workers)
    : out_(out), console_(console), list1_(list1), list2_(list2), notes_(notes),
      stored_line_max_(stored_line_max), batching_(workers > 0) {
  if (workers == 0) return;
  // Each worker merges one batch while the caller fills another and the
  // merged ones wait their turn.
  for (std::size_t i = 0; i < 2 * workers; ++i) {
    batches_.push_back(std::make_unique<Batch>());
    if (i > 0) free_.push_back(i);
  }
  workers_.reserve(workers);
  try {
    for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
  } catch (...) {
    // No thread (or no memory for one) to be had: the workers started do
    // the work, and without any the pairs are merged in the caller's thread.
    if (workers_.empty()) {
      batches_.clear();
      free_.clear();
      batching_ = false;
    }
  }
}

Merger::~Merger() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  queued_.notify_all();
  for (std::thread& t : workers_) t.join();
}

bool Merger::equal(std::string_view text) {
  // Once a handed-on batch has ended the run, what was read after it is
  // the rest of both scenes.
  if (ended_) {
    for (std::string& r : rest_) r += text;
    return false;
  }
  if (!out_ || text.empty()) return true;
  if (!batching_ || !holding()) {
    out_->put(text);  // nothing held before it
  } else {
    Batch& b = filling();
    b.text += text;
    b.pieces.push_back({Piece::equal, b.text.size(), b.text.size(), {}});
    if (b.text.size() >= batch_bytes) submit();
  }
  count(text.size(), false);
  return !ended_;
}

bool Merger::pair(std::string_view line1, std::string_view line2, SceneInput& in1,
                  SceneInput& in2) {
  bool at_once = !batching_ || line1.size() > stored_line_max_ || line2.size() > stored_line_max_;
  if (!ended_ && at_once) drain();
  if (ended_) {
    rest_[0] += line1;
    rest_[1] += line2;
    return false;
  }
  if (at_once) {
    PairResult r = merge_pair(line1, line2, list1_, list2_, out_, console_, stored_line_max_,
                              in1.line_blocks());
    // Most pairs merge: their line numbers are not needed.
    PairPlace place{in1.line_blocks(), 0, 0};
    if (r.end != PairEnd::merged) {
      place.line1 = in1.line_number();
      place.line2 = in2.line_number();
    }
    std::string note;
    take_result(tally_, r, place, notes_, out_ != nullptr, note);
    if (!note.empty()) this->note(note);
    if (r.end == PairEnd::counts_differ) {
      ended_ = true;
      tally_.counts_differed = true;
      tally_.end = place;
      rest_[0] = line1;
      rest_[1] = line2;
    }
  } else {
    Batch& b = filling();
    b.text += line1;
    std::size_t end1 = b.text.size();
    b.text += line2;
    PairPlace place{in1.line_blocks(), in1.line_number(), in2.line_number()};
    b.pieces.push_back({Piece::pair, end1, b.text.size(), place});
    if (b.text.size() >= batch_bytes) submit();
  }
  count(line1.size(), true);
  return !ended_;
}

void Merger::passed(int side, std::string_view line) {
  if (ended_) {
    rest_[side] += line;
  } else if (batching_ && holding()) {
    Batch& b = filling();
    b.text += line;
    b.pieces.push_back({side ? Piece::passed2 : Piece::passed1, b.text.size(), b.text.size(), {}});
  }
}

// Writes a note to standard error, after the console text before it.
void Merger::note(std::string_view text) {
  if (!notes_.err) return;
  if (notes_.interleave) console_.flush();
  notes_.err->put(text);
  if (notes_.interleave) notes_.err->flush();
}

// Every window bytes of the first input, whether the next ones go to the
// workers: only where many lines differ does their merging outweigh
// copying every line into a batch and out again.
void Merger::count(std::size_t bytes, bool differing) {
  seen_ += bytes;
  if (differing) differing_ += bytes;
  if (seen_ < window) return;
  bool batching = !batches_.empty() && differing_ * 4 >= seen_;
  if (batching_ && !batching) drain();
  batching_ = batching;
  seen_ = differing_ = 0;
}

void Merger::finish() { drain(); }

bool Merger::holding() const {
  return !batches_.empty() && (!batches_[filling_]->pieces.empty() || !in_order_.empty());
}

// Queues the batch being filled and takes a free one, handing on merged
// batches until one is free.
void Merger::submit() {
  std::unique_lock lock(mutex_);
  queue_filling();
  while (free_.empty()) hand_on_oldest(lock);
  take_free();
}

// Queues the batch being filled, if it holds anything, and hands on every
// batch.
void Merger::drain() {
  if (!holding()) return;
  std::unique_lock lock(mutex_);
  if (filling().pieces.empty()) free_.push_back(filling_);
  else queue_filling();
  while (!in_order_.empty()) hand_on_oldest(lock);
  take_free();
}

void Merger::queue_filling() {
  queue_.push_back(filling_);
  in_order_.push_back(filling_);
  queued_.notify_one();
}

void Merger::take_free() {
  filling_ = free_.back();
  free_.pop_back();
}

// Waits for the oldest batch to be merged and hands it on, with lock
// released meanwhile: only this thread touches a merged batch.
void Merger::hand_on_oldest(std::unique_lock<std::mutex>& lock) {
  merged_.wait(lock, [this] { return batches_[in_order_.front()]->merged; });
  std::size_t oldest = in_order_.front();
  in_order_.pop_front();
  lock.unlock();
  hand_on(*batches_[oldest]);
  lock.lock();
  free_.push_back(oldest);
}

// Writes a merged batch's text and notes, unless the run ended before it,
// and empties the batch. Once the run has ended, the lines of the batch
// from there on are the rest of both scenes.
void Merger::hand_on(Batch& b) {
  if (b.failure) std::rethrow_exception(b.failure);
  if (!ended_) {
    // The texts go to the writing threads as they are, where they can.
    if (out_) out_->take(b.out_text);
    std::string_view console_text = b.console_text;
    std::size_t at = 0;
    for (const auto& [before, text] : b.notes) {
      console_.put(console_text.substr(at, before - at));
      at = before;
      note(text);
    }
    if (at == 0) console_.take(b.console_text);
    else console_.put(console_text.substr(at));
    MorphTally& t = tally_;
    t.interpolated += b.tally.interpolated;
    t.switched += b.tally.switched;
    t.kept += b.tally.kept;
    if (b.ends_run) {
      ended_ = true;
      t.counts_differed = true;
      t.end = b.pieces[b.end_piece].place;
      keep_rest(b, b.end_piece);
    }
  } else {
    keep_rest(b, 0);
  }
  b.clear();
}

void Merger::keep_rest(const Batch& b, std::size_t from) {
  for (std::size_t i = from; i < b.pieces.size(); ++i) {
    std::string_view line1 = b.first(i);
    switch (b.pieces[i].kind) {
      case Piece::equal:
        rest_[0] += line1;
        rest_[1] += line1;
        break;
      case Piece::pair:
        rest_[0] += line1;
        rest_[1] += b.second(i);
        break;
      case Piece::passed1: rest_[0] += line1; break;
      case Piece::passed2: rest_[1] += line1; break;
    }
  }
}

void Merger::work() {
  TokenList lists[2];
  std::unique_lock lock(mutex_);
  for (;;) {
    queued_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (stop_) return;
    Batch& b = *batches_[queue_.front()];
    queue_.pop_front();
    lock.unlock();
    try {
      Writer out(&b.out_text), console(&b.console_text);
      for (std::size_t i = 0; i < b.pieces.size(); ++i) {
        const Piece& p = b.pieces[i];
        if (p.kind == Piece::equal) {
          out.put(b.first(i));
          continue;
        }
        if (p.kind != Piece::pair) continue;
        PairResult r = merge_pair(b.first(i), b.second(i), lists[0], lists[1],
                                  out_ ? &out : nullptr, console, stored_line_max_,
                                  p.place.before);
        std::string note;
        take_result(b.tally, r, p.place, notes_, out_ != nullptr, note);
        if (!note.empty()) {
          console.flush();
          b.notes.emplace_back(b.console_text.size(), std::move(note));
        }
        if (r.end == PairEnd::counts_differ) {
          b.ends_run = true;
          b.end_piece = i;
          break;
        }
      }
      out.flush();
      console.flush();
    } catch (...) {
      b.failure = std::current_exception();
    }
    lock.lock();
    b.merged = true;
    merged_.notify_one();
  }
}

}  // namespace scenetween

#include "morph/merger.hpp"

#include <exception>
#include <string>
#include <system_error>

namespace scenetween {

// A run of equal lines, text[start, end1), or a differing pair,
// text[start, end1) and text[end1, end2); start is where the piece before
// ended.
struct Piece {
  bool pair;
  std::size_t end1, end2;
};

struct Merger::Batch {
  std::string text;
  std::vector<Piece> pieces;
  // Filled by a worker: the batch's output and console text, and whether
  // the run ends at its last pair merged.
  std::string out_text, console_text;
  bool ends_run = false;
  std::exception_ptr failure;
  bool merged = false;  // under the mutex

  void clear() {
    text.clear();
    pieces.clear();
    out_text.clear();
    console_text.clear();
    ends_run = false;
    failure = nullptr;
    merged = false;
  }
};

namespace {

// A batch is queued once its lines hold this many bytes.
constexpr std::size_t batch_bytes = 1 << 15;
// Lines are merged in batches from the start, and then while at least a
// quarter of the last window of bytes stood in differing lines.
constexpr std::size_t window = 1 << 18;

}  // namespace

Merger::Merger(Writer* out, Writer& console, TokenList& list1, TokenList& list2,
               std::size_t stored_line_max, unsigned workers)
    : out_(out), console_(console), list1_(list1), list2_(list2),
      stored_line_max_(stored_line_max), batching_(workers > 0) {
  if (workers == 0) return;
  // Each worker merges one batch while the caller fills another and the
  // merged ones wait their turn.
  for (std::size_t i = 0; i < 2 * workers; ++i) {
    batches_.push_back(std::make_unique<Batch>());
    if (i > 0) free_.push_back(i);
  }
  try {
    for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
    // No thread to be had: the pairs are merged in the caller's thread.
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
  // dropped.
  if (ended_) return false;
  if (!out_ || text.empty()) return true;
  if (!batching_ || !holding()) {
    out_->put(text);  // nothing held before it
  } else {
    Batch& b = filling();
    b.text += text;
    b.pieces.push_back({false, b.text.size(), b.text.size()});
    if (b.text.size() >= batch_bytes) submit();
  }
  count(text.size(), false);
  return !ended_;
}

bool Merger::pair(std::string_view line1, std::string_view line2) {
  if (ended_) return false;
  if (!batching_ || line1.size() > stored_line_max_ || line2.size() > stored_line_max_) {
    drain();
    if (ended_) return false;
    ended_ = !merge_pair(line1, line2, list1_, list2_, out_, console_, stored_line_max_);
  } else {
    Batch& b = filling();
    b.text += line1;
    std::size_t end1 = b.text.size();
    b.text += line2;
    b.pieces.push_back({true, end1, b.text.size()});
    if (b.text.size() >= batch_bytes) submit();
  }
  count(line1.size(), true);
  return !ended_;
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

// Writes a merged batch's text, unless the run ended before it, and
// empties the batch.
void Merger::hand_on(Batch& b) {
  if (b.failure) std::rethrow_exception(b.failure);
  if (!ended_) {
    if (out_) out_->put(b.out_text);
    console_.put(b.console_text);
    ended_ = b.ends_run;
  }
  b.clear();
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
      std::string_view text = b.text;
      std::size_t start = 0;
      for (const Piece& p : b.pieces) {
        std::string_view line1 = text.substr(start, p.end1 - start);
        if (!p.pair) {
          out.put(line1);
        } else if (!merge_pair(line1, text.substr(p.end1, p.end2 - p.end1), lists[0], lists[1],
                               out_ ? &out : nullptr, console, stored_line_max_)) {
          b.ends_run = true;
          break;
        }
        start = p.end2;
      }
    } catch (...) {
      b.failure = std::current_exception();
    }
    lock.lock();
    b.merged = true;
    merged_.notify_one();
  }
}

}  // namespace scenetween

#include "scene/writer.hpp"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <utility>

#include "scene/joined_thread.hpp"

namespace scenetween {

// The writing thread and its buffers: full ones queued in order, written
// ones free to be filled again. The caller holds one more, the one it
// fills, so the set stays fixed, and handing a buffer over or back
// allocates nothing: a flush cannot run out of memory. Texts lent by the
// caller (take()) go in the same queue, in order, and come back written,
// for the caller to fill again.
class Writer::Background {
 public:
  static constexpr std::size_t buffers = 4;
  static constexpr std::size_t buffer_size = 1 << 18;
  // Room in the queue for every buffer and a few lent texts.
  static constexpr std::size_t slots = buffers + 2;

  Background(std::FILE* file, std::size_t size) : file_(file) {
    free_.reserve(buffers);
    for (std::size_t i = 1; i < buffers; ++i) free_.emplace_back(size);
    // A text is lent in exchange for a written one where there is one, so
    // at most slots + 1 are ever the writer's.
    lent_back_.reserve(slots + 1);
    thread_.start([this]() noexcept { write_loop(); });
  }
  ~Background() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  // Queues the first n bytes of buf to be written and swaps in a free
  // buffer, waiting for one if need be.
  void hand_over(std::vector<char>& buf, std::size_t n) {
    std::unique_lock lock(mutex_);
    Queued& q = push(lock);
    q.buf = std::move(buf);
    q.n = n;
    q.lent = false;
    changed_.wait(lock, [this] { return !free_.empty(); });
    buf = std::move(free_.back());
    free_.pop_back();
  }

  // Queues text to be written and swaps in an empty one: a written text
  // lent before, with its room, where there is one.
  void lend(std::string& text) {
    std::unique_lock lock(mutex_);
    Queued& q = push(lock);
    q.text = std::move(text);
    q.lent = true;
    text.clear();
    if (!lent_back_.empty()) {
      text.swap(lent_back_.back());
      lent_back_.pop_back();
      text.clear();
    }
  }

  // Waits until everything queued is written; false once a write failed.
  bool finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return pending_ == 0; });
    return !failed_;
  }

 private:
  struct Queued {
    std::vector<char> buf;
    std::string text;
    std::size_t n = 0;
    bool lent = false;
  };

  // The next place in the queue, once there is room.
  Queued& push(std::unique_lock<std::mutex>& lock) {
    changed_.wait(lock, [this] { return queued_ < slots; });
    Queued& q = queue_[(head_ + queued_) % slots];
    ++queued_;
    ++pending_;
    changed_.notify_all();
    return q;
  }

  // Allocates nothing, so throws nothing: the buffers and texts only
  // change hands, in room reserved for all of them.
  void write_loop() noexcept {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stop_ || queued_ > 0; });
      if (queued_ == 0) return;
      Queued q = std::move(queue_[head_]);
      head_ = (head_ + 1) % slots;
      --queued_;
      changed_.notify_all();
      bool failed = failed_;
      lock.unlock();
      const char* p = q.lent ? q.text.data() : q.buf.data();
      std::size_t n = q.lent ? q.text.size() : q.n;
      if (!failed && std::fwrite(p, 1, n, file_) != n) failed = true;
      lock.lock();
      failed_ = failed;
      if (q.lent) lent_back_.push_back(std::move(q.text));
      else free_.push_back(std::move(q.buf));
      --pending_;
      changed_.notify_all();
    }
  }

  std::FILE* file_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Queued queue_[slots];  // a ring: queued_ entries from head_ on
  std::size_t head_ = 0, queued_ = 0;
  std::size_t pending_ = 0;  // queued or being written
  std::vector<std::vector<char>> free_;  // room for all, reserved
  std::vector<std::string> lent_back_;   // room for all, reserved
  bool failed_ = false;
  bool stop_ = false;
  JoinedThread thread_;  // last: it uses the members above
};

Writer::Writer(std::FILE* file, std::size_t buffer_size)
    : file_(file), buf_(buffer_size < 8192 ? 8192 : buffer_size), cap_(buf_.size()) {}

Writer::Writer(std::string* text) : text_(text), buf_(8192), cap_(buf_.size()) {}

Writer::~Writer() = default;

std::size_t Writer::background_bytes() {
  return Background::buffers * Background::buffer_size;
}

void Writer::write_in_background() {
  if (!file_ || background_) return;
  pass_on();
  // All the buffers first, then the thread. Without memory for them or a
  // thread to be had, the writes stay in the caller's thread, through the
  // buffer it has.
  try {
    std::vector<char> buf(Background::buffer_size);
    auto background = std::make_unique<Background>(file_, buf.size());
    buf_.swap(buf);
    cap_ = buf_.size();
    background_ = std::move(background);
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
}

void Writer::put_int(long long v) {
  char digits[24];
  auto r = std::to_chars(digits, digits + sizeof digits, v);
  put(std::string_view(digits, static_cast<std::size_t>(r.ptr - digits)));
}

void Writer::put_long(std::string_view s) {
  if (background_) {
    // Through the buffers, to keep the order of the writes.
    for (;;) {
      std::size_t take = std::min(s.size(), cap_ - len_);
      std::memcpy(buf_.data() + len_, s.data(), take);
      len_ += take;
      s.remove_prefix(take);
      if (s.empty()) return;
      pass_on();
    }
  }
  pass_on();
  if (s.size() >= direct || s.size() > cap_) {
    emit(s.data(), s.size());
  } else {
    s.copy(buf_.data(), s.size());
    len_ = s.size();
  }
}

void Writer::take(std::string& text) {
  if (!background_ || failed_ || text.size() < direct) {
    put(text);
    text.clear();
    return;
  }
  pass_on();
  background_->lend(text);
}

void Writer::pass_on() {
  if (len_ == 0) return;
  if (background_ && !failed_)
    background_->hand_over(buf_, len_);
  else
    emit(buf_.data(), len_);
  len_ = 0;
}

bool Writer::flush() {
  pass_on();
  if (background_ && !background_->finish()) failed_ = true;
  if (file_ && !failed_ && std::fflush(file_) != 0) failed_ = true;
  return !failed_;
}

void Writer::emit(const char* p, std::size_t n) {
  if (failed_) return;
  if (text_) {
    text_->append(p, n);
  } else if (std::fwrite(p, 1, n, file_) != n) {
    failed_ = true;
  }
}

}  // namespace scenetween

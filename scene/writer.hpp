// A buffered writer for the console and the output scene.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace scenetween {

// memcpy for 8 to 16 bytes: two fixed-size moves, no branch.
inline void copy_8_to_16(char* to, const char* from, std::size_t n) {
  std::memcpy(to, from, 8);
  std::memcpy(to + n - 8, from + n - 8, 8);
}

// memcpy for the short texts of tokens and numbers: at most two fixed-size
// moves, no call.
inline void copy_short(char* to, const char* from, std::size_t n) {
  if (n == 1) {  // most tokens: a bracket, a comma
    *to = *from;
  } else if (n >= 8 && n <= 16) {
    copy_8_to_16(to, from, n);
  } else if (n >= 4 && n < 8) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n < 4) {
    for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
  } else {
    std::memcpy(to, from, n);
  }
}

// Collects text in a large buffer and hands it on in big writes, to a file
// or to a string. A failed write is remembered; later writes are dropped.
// Text is written out by flush, never by the destructor, which only waits
// for what was handed to the writing thread: appending to a string can
// run out of memory, and a destructor must not throw.
class Writer {
 public:
  explicit Writer(std::FILE* file, std::size_t buffer_size = 1 << 16);
  explicit Writer(std::string* text);
  ~Writer();  // drops text not flushed
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // From now on a thread of the writer's own writes each full buffer to
  // the file, in order, while the caller fills the next of a few buffers;
  // flush waits for all of them. For a file, not for a watched console.
  void write_in_background();
  // What write_in_background() takes besides its thread's stack.
  static std::size_t background_bytes();

  void put(std::string_view s) {
    if (s.size() <= cap_ - len_ && s.size() < direct) {
      copy_short(buf_.data() + len_, s.data(), s.size());
      len_ += s.size();
    } else {
      put_long(s);
    }
    if (line_flush_ && s.find('\n') != s.npos) flush();
  }

  // Room for n bytes written in place, n at most room_max; then commit
  // the bytes actually written.
  static constexpr std::size_t room_max = 4096;
  char* room(std::size_t n) {
    if (n > cap_ - len_) pass_on();
    return buf_.data() + len_;
  }
  void commit(std::size_t n) {
    len_ += n;
    if (line_flush_) flush();
  }
  void put(char c) { put(std::string_view(&c, 1)); }
  // Writes text and leaves it empty. A long text for the writing thread
  // goes as it is, without a copy, in exchange for an empty string that
  // may hold the room of a text lent before.
  void take(std::string& text);
  // Writes v in decimal.
  void put_int(long long v);

  // Writes out all text taken; false once any write has failed.
  bool flush();
  // Flush at every line end (a console that a person watches).
  void set_line_flush(bool on) { line_flush_ = on; }

 private:
  // Texts this long, or longer than the buffer, skip it.
  static constexpr std::size_t direct = 1 << 14;
  class Background;
  void put_long(std::string_view s);
  // Passes the buffer's text on to be written, and empties it.
  void pass_on();
  void emit(const char* p, std::size_t n);

  std::FILE* file_ = nullptr;
  std::string* text_ = nullptr;
  std::vector<char> buf_;
  std::size_t cap_;  // buf_.size(), at hand
  std::size_t len_ = 0;
  bool failed_ = false;
  bool line_flush_ = false;
  std::unique_ptr<Background> background_;
};

}  // namespace scenetween

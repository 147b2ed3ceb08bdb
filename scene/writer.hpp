// A buffered writer for the console and the output scene.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace scenetween {

// Collects text in a large buffer and hands it on in big writes, to a file
// or (for tests) to a string. A failed write is remembered; later writes
// are dropped.
class Writer {
 public:
  explicit Writer(std::FILE* file, std::size_t buffer_size = 1 << 18);
  explicit Writer(std::string* text);
  ~Writer() { flush(); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void put(std::string_view s) {
    if (s.size() <= buf_.size() - len_) {
      std::memcpy(buf_.data() + len_, s.data(), s.size());
      len_ += s.size();
    } else {
      put_long(s);
    }
    if (line_flush_ && s.find('\n') != s.npos) flush();
  }

  // Room for n bytes written in place, n at most 4096; then commit the
  // bytes actually written.
  char* room(std::size_t n) {
    if (n > buf_.size() - len_) flush();
    return buf_.data() + len_;
  }
  void commit(std::size_t n) {
    len_ += n;
    if (line_flush_) flush();
  }
  void put(char c) { put(std::string_view(&c, 1)); }
  // Writes v in decimal.
  void put_int(long long v);

  // Passes the buffer on; false once any write has failed.
  bool flush();
  bool failed() const { return failed_; }
  // Flush at every line end (a console that a person watches).
  void set_line_flush(bool on) { line_flush_ = on; }

 private:
  void put_long(std::string_view s);
  void emit(const char* p, std::size_t n);

  std::FILE* file_ = nullptr;
  std::string* text_ = nullptr;
  std::vector<char> buf_;
  std::size_t len_ = 0;
  bool failed_ = false;
  bool line_flush_ = false;
};

}  // namespace scenetween

#include "scene/writer.hpp"

#include <charconv>

namespace scenetween {

Writer::Writer(std::FILE* file, std::size_t buffer_size)
    : file_(file), buf_(buffer_size < 8192 ? 8192 : buffer_size), cap_(buf_.size()) {}

Writer::Writer(std::string* text) : text_(text), buf_(8192), cap_(buf_.size()) {}

void Writer::put_int(long long v) {
  char digits[24];
  auto r = std::to_chars(digits, digits + sizeof digits, v);
  put(std::string_view(digits, static_cast<std::size_t>(r.ptr - digits)));
}

void Writer::put_long(std::string_view s) {
  flush();
  if (s.size() >= direct || s.size() > cap_) {
    emit(s.data(), s.size());
  } else {
    s.copy(buf_.data(), s.size());
    len_ = s.size();
  }
}

bool Writer::flush() {
  if (len_ > 0) {
    emit(buf_.data(), len_);
    len_ = 0;
  }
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

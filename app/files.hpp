// The files of a run: the names, the inputs read as what they are, and
// the opening of the scenes and the output with their console reports.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/messages.hpp"
#include "app/platform.hpp"
#include "scene/line_reader.hpp"

namespace scenetween {

// An open file, closed with its owner.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// An open input or list file, read as what it is: a regular file in large
// freads, anything else (a pipe, a device, a terminal) a read at a time,
// so that a line is handled as soon as it has come. A failed read's reason
// is kept; it may come in a read-ahead thread. A regular file opened by
// name can be read again: opened anew, where the name still names it.
class InputSource : public ByteSource {
 public:
  explicit InputSource(std::FILE* f, std::string name = {})
      : file_(f), whole_(f), regular_(platform::is_regular_file(f)),
        typed_(!regular_ && platform::is_terminal(f)), name_(std::move(name)) {}
  std::unique_ptr<ByteSource> again() const override;
  bool regular() const { return regular_; }
  bool typed() const override { return typed_; }
  long read(char* buf, std::size_t n) override {
    long got = regular_ ? whole_.read(buf, n) : platform::read_some(file_, buf, n);
    // fread stops short at an error as at the end.
    bool short_read = got < 0 || static_cast<std::size_t>(got) < n;
    if (short_read && error_ == 0 && (got < 0 || std::ferror(file_)))
      error_ = errno != 0 ? errno : EIO;
    return got;
  }
  // The reason a read failed, an errno value; 0 while none did.
  int error() const { return error_; }

 private:
  std::FILE* file_;
  FileSource whole_;
  bool regular_;
  bool typed_;
  std::string name_;
  std::atomic<int> error_{0};
};

// The three names and what was read of them.
struct Names {
  std::string scenes[2];
  std::string output;
  bool output_on = false;
  bool console_off = false;  // -q: the console is not on standard output
  File list;  // the list file, which stays open to the end of the run
};

// The open files of a run. The output's new file, where the run did not
// put it in place, goes with them (platform::open_output()).
struct Opened {
  Opened() = default;
  ~Opened() {
    output.reset();
    platform::discard_output();
  }
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;

  File inputs[2];
  File output;
};

// "opening NAME" and what follows it on the console, out before the open,
// which may wait (a named pipe without a writer).
void report_opening(Writer& console, std::string_view name, std::string_view after);

// The list-file form's names: from the list file named by the first
// argument, else (or where it fails) from the prompts.
void read_names(const std::vector<std::string>& args, Writer& console, Messages& messages,
                Names& n);

// Opens both inputs and the output, each with its console report; false
// after a "FAILED!", whose reason goes to standard error. The output is
// refused where it would replace a scene, the list file or a file a
// standard stream is attached to, or mix with the console. With the
// console off it may be standard output's own file, written as standard
// output writes.
bool open_files(const Names& n, Writer& console, Messages& messages, Opened& files);

}  // namespace scenetween

// What the tool says for people: names as a terminal may show them, and
// standard error's lines (the notes, the reasons of failures, the summary).
#pragma once

#include <string>
#include <string_view>

#include "scene/writer.hpp"

namespace scenetween {

// name as a terminal is to show it: its control characters (bytes
// 0x01-0x1F and 0x7F) as '?', as ls does, so that a name cannot send the
// terminal escape sequences. A file or a pipe gets the bytes as they are.
std::string shown_name(std::string_view name, bool terminal);

// Puts a name on the console, as standard output is to show it.
void put_name(Writer& console, std::string_view name);

// What the tool says for people on standard error: the notes of the morph,
// the reasons of failures, the summary. Where the console and standard
// error go to one place (a terminal, a log file, a pipe), the console is
// flushed before each of them, so that both stand in the order of the
// events.
class Messages {
 public:
  Messages(Writer& console, bool interleave);
  Writer& err() { return err_; }
  bool interleave() const { return interleave_; }
  bool terminal() const { return terminal_; }
  // name as standard error shows it.
  std::string shown(std::string_view name) const { return shown_name(name, terminal_); }
  // A line of text, "scenetween: " and its line end included, out at once.
  void say(std::string_view line);
  // "scenetween: NAME: why", for a file that failed.
  void failed(std::string_view name, std::string_view why);
  // "scenetween: NAME: " and the system's message for error, an errno value.
  void failed(std::string_view name, int error);

 private:
  Writer& console_;
  Writer err_;
  bool terminal_;
  bool interleave_;
};

}  // namespace scenetween

/*
 * Makes names fit for a terminal and writes standard error's lines, with both failed forms
 * building one line that say puts out.
 */
#include "app/messages.hpp"

#include <cerrno>
#include <cstring>

#include "app/platform.hpp"

namespace scenetween {

std::string shown_name(std::string_view name, bool terminal) {
  std::string shown(name);
  // The cast keeps UTF-8 bytes from 0x80 up, negative where char is signed, from counting as below
  // 0x20.
  if (terminal)
    for (char& c : shown)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return shown;
}

void put_name(Writer& console, std::string_view name) {
  console.put(shown_name(name, platform::stdout_is_terminal()));
}

Messages::Messages(Writer& console, bool interleave)
    : console_(console), err_(stderr, 1 << 12), terminal_(platform::stderr_is_terminal()),
      interleave_(interleave) {
  err_.set_line_flush(terminal_);
}

void Messages::say(std::string_view line) {
  if (interleave_) console_.flush();
  err_.put(line);
  err_.flush();
}

void Messages::failed(std::string_view name, std::string_view why) {
  say("scenetween: " + shown(name) + ": " + std::string(why) + "\n");
}

void Messages::failed(std::string_view name, int error) {
  // For 0, strerror would describe success, so EIO stands in.
  failed(name, std::strerror(error != 0 ? error : EIO));
}

}  // namespace scenetween

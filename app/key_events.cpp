#include "app/key_events.hpp"

namespace scenetween::platform {
namespace {

// Keys that only change other keys; pressed alone they do not end the wait.
bool is_modifier(WORD key) {
  switch (key) {
    case VK_SHIFT: case VK_LSHIFT: case VK_RSHIFT:
    case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL:
    case VK_MENU: case VK_LMENU: case VK_RMENU:
    case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL:
    case VK_LWIN: case VK_RWIN:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool ends_key_wait(const INPUT_RECORD* records, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (records[i].EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
    if (key.bKeyDown && !is_modifier(key.wVirtualKeyCode)) return true;
  }
  return false;
}

}  // namespace scenetween::platform

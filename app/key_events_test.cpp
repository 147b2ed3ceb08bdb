/*
 * Feeds ends_key_wait records built by hand, so no console or key press is needed: a table pairs
 * each list of records with the expected answer, and one loop checks the rows.
 */
#include "app/key_events.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace scenetween::platform {
namespace {

// ch and state only make the record look like real input; the decision rests on the event type,
// bKeyDown and vk.
INPUT_RECORD key(WORD vk, bool down, wchar_t ch = 0, DWORD state = 0) {
  INPUT_RECORD r{};
  r.EventType = KEY_EVENT;
  r.Event.KeyEvent.bKeyDown = down;
  r.Event.KeyEvent.wRepeatCount = 1;
  r.Event.KeyEvent.wVirtualKeyCode = vk;
  r.Event.KeyEvent.uChar.UnicodeChar = ch;
  r.Event.KeyEvent.dwControlKeyState = state;
  return r;
}

// The zeroed event data is enough, since ends_key_wait skips a record that is not a KEY_EVENT
// before it reads the union.
INPUT_RECORD other(WORD type) {
  INPUT_RECORD r{};
  r.EventType = type;
  return r;
}

TEST(KeyEvents, WhichInputEndsTheWait) {
  // In "Shift alone" the press is a modifier and the release has bKeyDown false, so the scan runs
  // out and gives false; in "Shift then X" it passes Shift and gives true at X.
  static const struct {
    const char* name;
    std::vector<INPUT_RECORD> records;
    bool ends;
  } cases[] = {
      {"plain key", {key('X', true, L'x')}, true},
      {"space", {key(VK_SPACE, true, L' ')}, true},
      {"cursor key", {key(VK_UP, true)}, true},
      {"function key", {key(VK_F1, true)}, true},
      {"Ctrl+C as input", {key('C', true, 3, LEFT_CTRL_PRESSED)}, true},
      {"Escape", {key(VK_ESCAPE, true, 27)}, true},
      {"a character without a key code", {key(0, true, L'\u00e9')}, true},
      // Wine's console sends Shift down before a capital letter.
      {"Shift then X", {key(VK_SHIFT, true, 0, SHIFT_PRESSED), key('X', true, L'X', SHIFT_PRESSED)},
       true},
      {"key released", {key('X', false, L'x')}, false},
      {"Shift alone", {key(VK_SHIFT, true, 0, SHIFT_PRESSED), key(VK_SHIFT, false)}, false},
      {"right Ctrl alone", {key(VK_CONTROL, true, 0, RIGHT_CTRL_PRESSED)}, false},
      {"Alt alone", {key(VK_MENU, true, 0, LEFT_ALT_PRESSED)}, false},
      {"left Windows key", {key(VK_LWIN, true)}, false},
      {"Caps Lock", {key(VK_CAPITAL, true)}, false},
      {"Num Lock", {key(VK_NUMLOCK, true)}, false},
      {"mouse, focus, menu, window size",
       {other(MOUSE_EVENT), other(FOCUS_EVENT), other(MENU_EVENT),
        other(WINDOW_BUFFER_SIZE_EVENT)},
       false},
      {"a key after other events", {other(FOCUS_EVENT), key('Q', false), key('Q', true)}, true},
      {"nothing", {}, false},
  };
  // EXPECT_EQ lets later rows run after a failure, so the name tells which row failed.
  for (const auto& c : cases)
    EXPECT_EQ(ends_key_wait(c.records.data(), c.records.size()), c.ends) << c.name;
}

}  // namespace
}  // namespace scenetween::platform

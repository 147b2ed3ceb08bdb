// Which console input ends the key wait on Windows.
#pragma once

#include <windows.h>

#include <cstddef>

namespace scenetween::platform {

// True when one of the count records is a key pressed down that is not a
// modifier (Shift, Ctrl, Alt, the Windows keys, the lock keys) alone. Key
// releases, mouse, focus, menu and window size events never end the wait.
bool ends_key_wait(const INPUT_RECORD* records, std::size_t count);

}  // namespace scenetween::platform

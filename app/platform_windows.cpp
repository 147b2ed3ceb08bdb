// Windows side of the platform layer.
#include <windows.h>
#include <io.h>
#include <sys/stat.h>

#include "app/key_events.hpp"
#include "app/platform.hpp"

namespace scenetween::platform {
namespace {

bool file_id(HANDLE h, BY_HANDLE_FILE_INFORMATION& info) {
  return h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info);
}

// The key wait's console input and its mode before the wait, for the
// control handler to put back; Ctrl+C or Ctrl+Break sets ctrl_key.
HANDLE wait_input = INVALID_HANDLE_VALUE;
DWORD wait_saved_mode = 0;
HANDLE ctrl_key = nullptr;

// Runs on a thread of its own. Some console hosts (Wine's among them) give
// Ctrl+C and Ctrl+Break to the program as a control event, not as input,
// even with processed input off: taken here, they end the wait as a key.
BOOL WINAPI on_console_control(DWORD type) {
  if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) {
    SetEvent(ctrl_key);
    return TRUE;
  }
  // The console is closing or the session ending: the process ends after
  // the handlers, so the console gets its mode back now.
  SetConsoleMode(wait_input, wait_saved_mode);
  return FALSE;
}

}  // namespace

std::FILE* open_input(const char* name) { return std::fopen(name, "rb"); }

// Text mode: the C library writes each line feed as CR LF.
std::FILE* open_output(const char* name) { return std::fopen(name, "w"); }

bool is_directory(std::FILE* f) {
  struct _stat64 st;
  return _fstat64(_fileno(f), &st) == 0 && (st.st_mode & _S_IFDIR) != 0;
}

bool same_file(const char* path, std::FILE* f) {
  HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION a, b;
  bool same = file_id(h, a) &&
              file_id(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f))), b) &&
              a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
              a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
  CloseHandle(h);
  return same;
}

bool stdout_is_terminal() { return _isatty(_fileno(stdout)) != 0; }

void wait_for_key() {
  // The console's own input, whatever standard input is.
  HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                          nullptr);
  if (in == INVALID_HANDLE_VALUE) return;  // no console
  DWORD saved;
  if (!GetConsoleMode(in, &saved)) {
    CloseHandle(in);
    return;
  }
  // Made once and kept: a control handler still running after the wait
  // may set it.
  if (!ctrl_key) ctrl_key = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (ctrl_key) ResetEvent(ctrl_key);
  wait_input = in;
  wait_saved_mode = saved;
  bool handler = ctrl_key && SetConsoleCtrlHandler(on_console_control, TRUE);
  // No line input, no echo and no processed input: Ctrl+C is a key.
  if (SetConsoleMode(in, 0)) {
    HANDLE events[2] = {in, ctrl_key};
    for (;;) {
      // Input, or Ctrl+C taken by the handler (which ends the wait).
      if (WaitForMultipleObjects(handler ? 2 : 1, events, FALSE, INFINITE) != WAIT_OBJECT_0)
        break;
      INPUT_RECORD records[16];
      DWORD n = 0;
      if (!ReadConsoleInputW(in, records, 16, &n)) break;
      if (ends_key_wait(records, n)) break;
    }
    SetConsoleMode(in, saved);
  }
  if (handler) SetConsoleCtrlHandler(on_console_control, FALSE);
  CloseHandle(in);
}

}  // namespace scenetween::platform

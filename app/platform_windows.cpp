// Windows side of the platform layer.
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "app/platform.hpp"

namespace scenetween::platform {
namespace {

bool file_id(HANDLE h, BY_HANDLE_FILE_INFORMATION& info) {
  return h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info);
}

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
  HANDLE in = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                          nullptr);
  if (in == INVALID_HANDLE_VALUE) return;  // no console
  DWORD saved;
  if (!GetConsoleMode(in, &saved)) {
    CloseHandle(in);
    return;
  }
  // No line input, no echo and no processed input: Ctrl+C is a key.
  if (SetConsoleMode(in, 0)) {
    for (;;) {
      INPUT_RECORD rec;
      DWORD n = 0;
      if (!ReadConsoleInputA(in, &rec, 1, &n)) break;
      if (n != 1 || rec.EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& key = rec.Event.KeyEvent;
      if (key.bKeyDown && !is_modifier(key.wVirtualKeyCode)) break;
    }
    SetConsoleMode(in, saved);
  }
  CloseHandle(in);
}

bool same_regular_file(const char* path, std::FILE* f) {
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
  return h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_DISK && same_file(path, f);
}

// No SIGPIPE here: a write to a pipe without reader just fails.
void survive_broken_console() {}

// Standard input in binary mode: the reader does the text-mode conversions.
long read_stdin(char* buf, std::size_t n) {
  static const int mode = _setmode(0, _O_BINARY);
  (void)mode;
  return _read(0, buf, static_cast<unsigned>(n < (1u << 30) ? n : (1u << 30)));
}

}  // namespace scenetween::platform

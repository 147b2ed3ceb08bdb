// Windows side of the platform layer.
#include <windows.h>
#include <shellapi.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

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

// The wide characters of s, read in code_page; the tool's names are UTF-8.
std::wstring widen(const std::string& s, UINT code_page = CP_UTF8) {
  int size = static_cast<int>(s.size());
  int n = MultiByteToWideChar(code_page, 0, s.data(), size, nullptr, 0);
  std::wstring w(n > 0 ? n : 0, L'\0');
  if (n > 0) MultiByteToWideChar(code_page, 0, s.data(), size, w.data(), n);
  return w;
}

std::string to_utf8(const wchar_t* w, std::size_t length) {
  int size = static_cast<int>(length);
  int n = WideCharToMultiByte(CP_UTF8, 0, w, size, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n : 0, '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, w, size, s.data(), n, nullptr, nullptr);
  return s;
}

// The console's output code page before the run, for the destructor or a
// console event that ends the process to put back; 0 when unchanged.
UINT saved_output_cp = 0;
// Standard output's mode before the run; -1 when unchanged.
int saved_stdout_mode = -1;

BOOL WINAPI restore_output_cp(DWORD) {
  if (saved_output_cp) SetConsoleOutputCP(saved_output_cp);
  return FALSE;  // the event goes on to the next handler
}

}  // namespace

std::vector<std::string> arguments(int argc, char** argv) {
  std::vector<std::string> args;
  int n = 0;
  if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n)) {
    for (int i = 0; i < n; ++i) args.push_back(to_utf8(wide[i], wcslen(wide[i])));
    LocalFree(wide);
    return args;
  }
  for (int i = 0; i < argc; ++i) {
    args.emplace_back(argv[i]);
    name_from_bytes(args.back());
  }
  return args;
}

void name_from_bytes(std::string& name) {
  int size = static_cast<int>(name.size());
  if (size == 0 ||
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), size, nullptr, 0) > 0)
    return;
  std::wstring wide = widen(name, CP_ACP);
  name = to_utf8(wide.data(), wide.size());
}

bool read_console_answer(std::string& answer, bool& at_end) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode;
  if (in == nullptr || in == INVALID_HANDLE_VALUE || !GetConsoleMode(in, &mode)) return false;
  // The console's line input hands over a line in pieces of the buffer's
  // size, the last one ending in CR LF. Past the longest name (32,767
  // UTF-16 units) the line is passed over: the name kept, cut there, cannot
  // be opened.
  constexpr std::size_t longest = 32767;
  std::wstring line;
  bool cut = false;
  wchar_t buf[256];
  for (;;) {
    DWORD n = 0;
    if (!ReadConsoleW(in, buf, 256, &n, nullptr) || n == 0) break;
    std::size_t room = longest + 2 - line.size();  // with the CR LF
    if (n > room) cut = true;
    line.append(buf, n < room ? n : room);
    if (buf[n - 1] == L'\n') break;
  }
  // Ctrl+Z ends the console's input, as for the C library.
  std::size_t end = line.find(L'\x1a');
  at_end = line.empty() || end == 0;
  if (end != std::wstring::npos) {
    line.resize(end);
    cut = false;
  }
  if (cut) {
    line.resize(longest);
  } else {
    if (!line.empty() && line.back() == L'\n') line.pop_back();
    if (!line.empty() && line.back() == L'\r') line.pop_back();
  }
  if (!at_end) answer = to_utf8(line.data(), line.size());
  return true;
}

ConsoleSession::ConsoleSession() {
  DWORD mode;
  if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) return;  // a pipe or a file
  UINT cp = GetConsoleOutputCP();
  if (cp != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
    saved_output_cp = cp;
    SetConsoleCtrlHandler(restore_output_cp, TRUE);
  }
  // In text mode the C library may hand the console one byte at a time,
  // breaking up UTF-8 characters; the console starts a new line at a bare
  // line feed.
  saved_stdout_mode = _setmode(_fileno(stdout), _O_BINARY);
}

ConsoleSession::~ConsoleSession() {
  if (saved_stdout_mode != -1) _setmode(_fileno(stdout), saved_stdout_mode);
  saved_stdout_mode = -1;
  if (!saved_output_cp) return;
  SetConsoleOutputCP(saved_output_cp);
  SetConsoleCtrlHandler(restore_output_cp, FALSE);
  saved_output_cp = 0;
}

std::FILE* open_input(const char* name) { return _wfopen(widen(name).c_str(), L"rb"); }

namespace {

// The output's new file while it is written, for the console control
// handler too; new_output_held says when it names one. The file it is to
// replace.
wchar_t new_output[32767 + 32];
std::atomic<bool> new_output_held{false};
std::wstring output_target;

// The console closing, Ctrl+C or Ctrl+Break end the process after the
// handlers: the new file goes, the old output stays as it was. The file is
// open with FILE_SHARE_DELETE, so it is removed once the process has ended.
BOOL WINAPI remove_new_output(DWORD) {
  if (new_output_held) DeleteFileW(new_output);
  return FALSE;
}

// The errno value for the failure GetLastError() gives.
int errno_of_last_error() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    default:
      return EIO;
  }
}

// True when the output named wide is written to a new file that then
// replaces it: a plain file, or no file yet. A device (NUL, CON), a pipe,
// a link, a file another name shares (a hard link) or one that is
// read-only is written directly, as before (a read-only one stays refused).
bool replaced(const std::wstring& wide) {
  // The name itself, not what a link names; a folder opens too.
  HANDLE h = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  constexpr DWORD not_plain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY |
                              FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  BY_HANDLE_FILE_INFORMATION info;
  bool plain = GetFileType(h) == FILE_TYPE_DISK && file_id(h, info) &&
               info.nNumberOfLinks == 1 && (info.dwFileAttributes & not_plain) == 0;
  CloseHandle(h);
  return plain;
}

// The new file, ".scenetween-" and six letters beside the output, open
// in text mode (each line feed written as CR LF); null where the folder
// takes no new file, and the output is written directly.
std::FILE* open_new_output(const std::wstring& wide) {
  static const wchar_t letters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
  constexpr std::wstring_view prefix = L".scenetween-";
  constexpr std::size_t random_letters = 6;
  std::size_t cut = wide.find_last_of(L"\\/:");
  std::wstring_view folder(wide.data(), cut == std::wstring::npos ? 0 : cut + 1);
  if (folder.size() + prefix.size() + random_letters >= std::size(new_output)) return nullptr;
  std::uint64_t seed = GetTickCount64() ^ (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32);
  LARGE_INTEGER counter;
  if (QueryPerformanceCounter(&counter)) seed ^= static_cast<std::uint64_t>(counter.QuadPart) << 8;
  SetConsoleCtrlHandler(remove_new_output, TRUE);
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
    new_output_held = false;
    wchar_t* end = std::copy(folder.begin(), folder.end(), new_output);
    end = std::copy(prefix.begin(), prefix.end(), end);
    for (std::size_t i = 0; i < random_letters; ++i) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;  // an LCG step
      *end++ = letters[(seed >> 33) % (std::size(letters) - 1)];
    }
    *end = L'\0';
    new_output_held = true;
    h = CreateFileW(new_output, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS &&
        GetLastError() != ERROR_ALREADY_EXISTS)
      break;
  }
  if (h == INVALID_HANDLE_VALUE) {
    new_output_held = false;
    SetConsoleCtrlHandler(remove_new_output, FALSE);
    return nullptr;
  }
  int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(h), _O_WRONLY | _O_TEXT);
  std::FILE* f = fd < 0 ? nullptr : _fdopen(fd, "w");
  if (!f) {
    if (fd < 0) CloseHandle(h);
    else _close(fd);
    discard_output();
    return nullptr;
  }
  output_target = wide;
  return f;
}

}  // namespace

// Text mode: the C library writes each line feed as CR LF.
std::FILE* open_output(const char* name) {
  std::wstring wide = widen(name);
  if (replaced(wide))
    if (std::FILE* f = open_new_output(wide)) return f;
  return _wfopen(wide.c_str(), L"w");
}

std::FILE* open_output_on_stdout() {
  int fd = _dup(_fileno(stdout));
  if (fd < 0) return nullptr;
  std::FILE* f = _fdopen(fd, "w");
  if (!f) _close(fd);
  return f;
}

bool replace_output() {
  if (!new_output_held) return true;
  if (MoveFileExW(new_output, output_target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    new_output_held = false;
    SetConsoleCtrlHandler(remove_new_output, FALSE);
    return true;
  }
  int e = errno_of_last_error();
  discard_output();
  errno = e;
  return false;
}

void discard_output() {
  if (!new_output_held) return;
  DeleteFileW(new_output);
  new_output_held = false;
  SetConsoleCtrlHandler(remove_new_output, FALSE);
}

int output_error() { return 0; }

std::FILE* open_null_output() { return _wfopen(L"NUL", L"w"); }

bool is_directory(std::FILE* f) {
  struct _stat64 st;
  return _fstat64(_fileno(f), &st) == 0 && (st.st_mode & _S_IFDIR) != 0;
}

bool is_regular_file(std::FILE* f) {
  struct _stat64 st;
  return _fstat64(_fileno(f), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG;
}

bool same_file(const char* path, std::FILE* f) {
  HANDLE h = CreateFileW(widen(path).c_str(), 0,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION a, b;
  bool same = file_id(h, a) &&
              file_id(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f))), b) &&
              a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
              a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
  CloseHandle(h);
  return same;
}

// Pipes are told apart by their handles, not by a name: a file only.
bool shares_stream(const char* path, std::FILE* f) { return same_regular_file(path, f); }

bool name_exists(const char* path) {
  return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The input is open in binary mode ("rb"): _read converts nothing.
long read_some(std::FILE* f, char* buf, std::size_t n) {
  return _read(_fileno(f), buf, static_cast<unsigned>(n < (1u << 30) ? n : (1u << 30)));
}

std::size_t name_max() { return 3 * 32767; }

bool is_terminal(std::FILE* f) { return _isatty(_fileno(f)) != 0; }

bool stdout_is_terminal() { return _isatty(_fileno(stdout)) != 0; }

bool stderr_is_terminal() { return _isatty(_fileno(stderr)) != 0; }

bool same_stream(std::FILE* a, std::FILE* b) {
  HANDLE x = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(a)));
  HANDLE y = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(b)));
  if (x == INVALID_HANDLE_VALUE || y == INVALID_HANDLE_VALUE) return false;
  if (x == y) return true;
  BY_HANDLE_FILE_INFORMATION i, j;
  return GetFileType(x) == FILE_TYPE_DISK && GetFileType(y) == FILE_TYPE_DISK &&
         file_id(x, i) && file_id(y, j) && i.dwVolumeSerialNumber == j.dwVolumeSerialNumber &&
         i.nFileIndexHigh == j.nFileIndexHigh && i.nFileIndexLow == j.nFileIndexLow;
}

void wait_for_key() {
  // Only when standard output is the console window, where a person reads
  // the run (_isatty would take the NUL device for one too).
  DWORD out_mode;
  if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &out_mode)) return;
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
    std::fputs(key_wait_note, stderr);
    std::fflush(stderr);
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

// The mask covers the processor group the process runs in (up to 64 CPUs).
unsigned usable_cpus() {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
    return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
  unsigned cpus = std::thread::hardware_concurrency();
  return cpus > 0 ? cpus : 1;
}

// Windows sets no limit of this kind on a process.
void fit_memory_pools() {}

// A thread's stack is address space reserved (the executable's default),
// committed only as it is used: nothing to fit.
void fit_thread_stacks() {}

bool thread_fits(std::size_t) { return true; }

unsigned workers_that_fit(unsigned workers) { return workers; }

}  // namespace scenetween::platform

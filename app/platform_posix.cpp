// POSIX side of the platform layer.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>

#include "app/platform.hpp"

namespace scenetween::platform {
namespace {

// The terminal while the key wait has changed it, for the signal handlers:
// its settings before the wait and during it.
volatile std::sig_atomic_t tty_fd = -1;
termios saved_tty;
termios raw_tty;

// The signals whose default action ends the process and that can come from
// outside while the tool waits (faults cannot happen there).
constexpr int ending_signals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGPIPE,
                                  SIGALRM, SIGUSR1, SIGUSR2,   SIGABRT, SIGVTALRM,
                                  SIGPROF, SIGXCPU, SIGXFSZ};
// And SIGTSTP and SIGCONT.
constexpr int handled_count = std::size(ending_signals) + 2;

// Handlers use only async-signal-safe calls.
void set_tty(const termios& settings) {
  int fd = tty_fd;
  if (fd >= 0) tcsetattr(fd, TCSANOW, &settings);
}

// Raw mode again, only when the tool runs in the terminal's foreground (not
// after `bg`): the terminal is the shell's otherwise.
void take_raw() {
  int fd = tty_fd;
  if (fd >= 0 && tcgetpgrp(fd) == getpgrp()) tcsetattr(fd, TCSANOW, &raw_tty);
}

void set_default(int sig, struct sigaction* old) {
  struct sigaction dfl{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, old);
}

// Puts the terminal back, then ends as the signal would have: raised again
// with its default action, it is delivered once the handler returns.
void restore_and_die(int sig) {
  set_tty(saved_tty);
  set_default(sig, nullptr);
  raise(sig);
}

// A stop from outside (Ctrl+Z is a key here): the terminal goes back to the
// shell for the time the tool is stopped.
void restore_and_stop(int) {
  int saved_errno = errno;
  set_tty(saved_tty);
  struct sigaction mine;
  set_default(SIGTSTP, &mine);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);  // stopped here until SIGCONT
  sigprocmask(SIG_BLOCK, &tstp, nullptr);
  sigaction(SIGTSTP, &mine, nullptr);
  take_raw();  // also when the stop was refused (an orphaned job)
  errno = saved_errno;
}

// Going on after any stop (SIGSTOP too): the key wait's settings again.
void resume(int) {
  int saved_errno = errno;
  take_raw();
  errno = saved_errno;
}

// The handlers for the time of the key wait. A signal ignored when the wait
// begins (SIGPIPE by the tool, SIGHUP under nohup) stays ignored.
class WaitSignals {
 public:
  WaitSignals() {
    int i = 0;
    for (int sig : ending_signals) take(sig, restore_and_die, i++);
    take(SIGTSTP, restore_and_stop, i++);
    take(SIGCONT, resume, i++);
  }
  ~WaitSignals() {
    for (int i = 0; i < handled_count; ++i) sigaction(signals_[i], &old_[i], nullptr);
  }
  WaitSignals(const WaitSignals&) = delete;
  WaitSignals& operator=(const WaitSignals&) = delete;

 private:
  void take(int sig, void (*handler)(int), int i) {
    signals_[i] = sig;
    sigaction(sig, nullptr, &old_[i]);
    if (old_[i].sa_handler == SIG_IGN) return;
    struct sigaction act{};
    act.sa_handler = handler;
    sigfillset(&act.sa_mask);  // one handler at a time
    sigaction(sig, &act, nullptr);
  }

  int signals_[handled_count];
  struct sigaction old_[handled_count];
};

// Reads one byte if one comes within ms milliseconds.
bool read_byte(int fd, unsigned char& c, int ms) {
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    int r = poll(&p, 1, ms);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    ssize_t n = read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    return n == 1;
  }
}

// The rest of a key that sends more than one byte: an escape sequence
// (cursor and function keys) or a UTF-8 character. The bytes of one key
// arrive together, so a short pause ends the key.
void consume_rest_of_key(int fd, unsigned char first) {
  constexpr int pause_ms = 50;
  unsigned char c;
  if (first == 0x1B) {
    if (!read_byte(fd, c, pause_ms)) return;  // Escape itself
    if (c == 'O') {                           // SS3: one more byte
      read_byte(fd, c, pause_ms);
    } else if (c == '[') {  // CSI: parameters up to a final byte 0x40-0x7E
      if (!read_byte(fd, c, pause_ms)) return;
      if (c == '[') {  // Linux console F1-F5: ESC [ [ letter
        read_byte(fd, c, pause_ms);
        return;
      }
      while (c < 0x40 || c > 0x7E)
        if (!read_byte(fd, c, pause_ms)) return;
    }
    return;
  }
  int more = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
  while (more-- > 0 && read_byte(fd, c, pause_ms)) {
  }
}

}  // namespace

std::vector<std::string> arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void name_from_bytes(std::string&) {}

bool read_console_answer(std::string&, bool&) { return false; }

ConsoleSession::ConsoleSession() = default;
ConsoleSession::~ConsoleSession() = default;

std::FILE* open_input(const char* name) { return std::fopen(name, "rb"); }

namespace {

// A stream on fd that could not be made: fd closed, errno kept.
std::FILE* closed_unless(std::FILE* f, int fd) {
  if (!f) {
    int e = errno;
    close(fd);
    errno = e;
  }
  return f;
}

}  // namespace

#ifdef __GLIBC__
namespace {

// The reason of the output's last failed write or close. The writes run
// in the writer's thread; errno is that thread's own.
std::atomic<int> output_errno{0};

int cookie_fd(void* cookie) { return static_cast<int>(reinterpret_cast<std::intptr_t>(cookie)); }

ssize_t write_output(void* cookie, const char* buf, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t w = write(cookie_fd(cookie), buf + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      // What was written, 0 for nothing: the C library then marks the
      // file's error.
      output_errno = w < 0 ? errno : ENOSPC;
      return static_cast<ssize_t>(done);
    }
    done += static_cast<std::size_t>(w);
  }
  return static_cast<ssize_t>(n);
}

int close_output(void* cookie) {
  if (close(cookie_fd(cookie)) == 0) return 0;
  output_errno = errno;
  return -1;
}

// The output's stream on fd, whose writes go through the functions above,
// which keep the reason of a failure; otherwise it is what fopen(name, "w")
// gives. fd is closed on failure.
std::FILE* output_stream(int fd) {
  output_errno = 0;
  cookie_io_functions_t io{nullptr, write_output, nullptr, close_output};
  return closed_unless(
      fopencookie(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)), "w", io), fd);
}

}  // namespace

int output_error() { return output_errno; }
#else
namespace {

std::FILE* output_stream(int fd) { return closed_unless(fdopen(fd, "w"), fd); }

}  // namespace

int output_error() { return 0; }
#endif

namespace {

// The output's new file while it is written, for the signal handlers too;
// new_output_held says when it names one. The file it is to replace.
char new_output[PATH_MAX + 32];
std::atomic<bool> new_output_held{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read in signal handlers");
std::string output_target;

// The signals that end a run from outside (a Ctrl+C, a kill, a closed
// terminal) or at a file size limit (ulimit -f), and what they did before
// the new file was made.
constexpr int output_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGXFSZ};
struct sigaction output_signals_before[std::size(output_signals)];

// A run ended by a signal leaves the old output: the new file goes, then
// the process ends as the signal would have.
void remove_and_die(int sig) {
  if (new_output_held) unlink(new_output);
  set_default(sig, nullptr);
  raise(sig);
}

// For the time the new file exists. A signal ignored (SIGHUP under nohup)
// stays ignored.
void take_output_signals() {
  for (std::size_t i = 0; i < std::size(output_signals); ++i) {
    sigaction(output_signals[i], nullptr, &output_signals_before[i]);
    if (output_signals_before[i].sa_handler == SIG_IGN) continue;
    struct sigaction act{};
    act.sa_handler = remove_and_die;
    sigfillset(&act.sa_mask);
    sigaction(output_signals[i], &act, nullptr);
  }
}

void give_back_output_signals() {
  for (std::size_t i = 0; i < std::size(output_signals); ++i)
    sigaction(output_signals[i], &output_signals_before[i], nullptr);
}

// Creates a file of a name no other has, ".scenetween-" and six letters,
// in folder (empty, or ending in '/'), with the mode fopen "w" gives a new
// file (the umask and a default ACL applied). Its name is in new_output
// from before the creation, for the handlers. -1 on failure.
int create_new_output(const std::string& folder) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  constexpr std::string_view prefix = ".scenetween-";
  constexpr std::size_t random_letters = 6;
  if (folder.size() + prefix.size() + random_letters >= sizeof new_output) {
    errno = ENAMETOOLONG;
    return -1;
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t seed = static_cast<std::uint64_t>(now.tv_nsec) ^
                       (static_cast<std::uint64_t>(now.tv_sec) << 20) ^
                       (static_cast<std::uint64_t>(getpid()) << 40);
  for (int attempt = 0; attempt < 100; ++attempt) {
    new_output_held = false;
    char* end = std::copy(folder.begin(), folder.end(), new_output);
    end = std::copy(prefix.begin(), prefix.end(), end);
    for (std::size_t i = 0; i < random_letters; ++i) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;  // an LCG step
      *end++ = letters[(seed >> 33) % (sizeof letters - 1)];
    }
    *end = '\0';
    new_output_held = true;
    int fd = open(new_output, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  int e = errno;
  new_output_held = false;
  errno = e;
  return -1;
}

// The new file that is to replace the output named name, open for
// writing; -1 where the output is written directly: it is not a regular
// file, or the new file could not stand in for it (below).
int open_new_output(const char* name) {
  struct stat st, link;
  bool exists = stat(name, &st) == 0;
  bool absent = !exists && errno == ENOENT;
  bool linked = lstat(name, &link) == 0 && S_ISLNK(link.st_mode);
  // A link to nothing: its target is made, as before.
  if (exists ? !S_ISREG(st.st_mode) : !absent || linked) return -1;
  // A file another name shares (a hard link) keeps being shared, and one
  // the tool may not write stays refused, as before.
  if (exists && (st.st_nlink > 1 || faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) != 0)) return -1;
  // Through a link: its target is replaced, and the link stays a link.
  char resolved[PATH_MAX];
  if (linked && !realpath(name, resolved)) return -1;
  std::string target = linked ? resolved : name;
  std::size_t slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  take_output_signals();
  // A folder that takes no new file (no write permission on the folder,
  // though the file itself is writable): the file is written in place.
  int fd = create_new_output(folder);
  if (fd < 0) {
    give_back_output_signals();
    return -1;
  }
  // The old file's owner and group, and its mode. Where the owner cannot
  // be had, the mode would give the file to other people: it is written
  // in place.
  struct stat made;
  bool owned = !exists || (fstat(fd, &made) == 0 && made.st_uid == st.st_uid &&
                           made.st_gid == st.st_gid) ||
               fchown(fd, st.st_uid, st.st_gid) == 0;
  if (!owned || (exists && fchmod(fd, st.st_mode & 07777) != 0)) {
    close(fd);
    discard_output();
    return -1;
  }
  output_target = std::move(target);
  return fd;
}

}  // namespace

std::FILE* open_output(const char* name) {
  int fd = open_new_output(name);
  if (fd < 0) fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* f = output_stream(fd);
  if (!f) {
    int e = errno;
    discard_output();
    errno = e;
  }
  return f;
}

std::FILE* open_output_on_stdout() {
  int fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  return fd < 0 ? nullptr : output_stream(fd);
}

namespace {

// Puts the new file in the output's place. Where the output exists, the
// two are exchanged and the old one is then removed: a rename over it makes
// ext4 allocate and start writing the new file's blocks before it returns
// (its safeguard for files replaced by a rename), some 25 ms a 64 MiB on the
// run's path, where the output written in place never waited. Where the
// system cannot exchange (no such output, Linux before 3.15, a file system
// without it), a rename.
bool put_in_place() {
#if defined(__linux__) && defined(RENAME_EXCHANGE)
  if (renameat2(AT_FDCWD, new_output, AT_FDCWD, output_target.c_str(), RENAME_EXCHANGE) == 0) {
    unlink(new_output);  // the old output, now under the new file's name
    return true;
  }
#endif
  return rename(new_output, output_target.c_str()) == 0;
}

}  // namespace

bool replace_output() {
  if (!new_output_held) return true;
  if (put_in_place()) {
    new_output_held = false;
    give_back_output_signals();
    return true;
  }
  int e = errno;
  discard_output();
  errno = e;
  return false;
}

void discard_output() {
  if (!new_output_held) return;
  unlink(new_output);
  new_output_held = false;
  give_back_output_signals();
}

std::FILE* open_null_output() { return std::fopen("/dev/null", "w"); }

bool is_directory(std::FILE* f) {
  struct stat st;
  return fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_regular_file(std::FILE* f) {
  struct stat st;
  return fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
}

bool same_file(const char* path, std::FILE* f) {
  struct stat a, b;
  if (stat(path, &a) != 0 || fstat(fileno(f), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool same_regular_file(const char* path, std::FILE* f) {
  struct stat st;
  return fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && same_file(path, f);
}

bool shares_stream(const char* path, std::FILE* f) {
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || !same_file(path, f)) return false;
  return S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ||
         isatty(fileno(f)) == 1;
}

bool name_exists(const char* path) {
  struct stat st;
  return lstat(path, &st) == 0;
}

long read_some(std::FILE* f, char* buf, std::size_t n) {
  for (;;) {
    ssize_t got = read(fileno(f), buf, n);
    if (got < 0 && errno == EINTR) continue;
    return static_cast<long>(got);
  }
}

std::size_t name_max() { return PATH_MAX; }

bool is_terminal(std::FILE* f) { return isatty(fileno(f)) == 1; }

bool stdout_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

bool stderr_is_terminal() { return isatty(STDERR_FILENO) == 1; }

bool same_stream(std::FILE* a, std::FILE* b) {
  struct stat x, y;
  return fstat(fileno(a), &x) == 0 && fstat(fileno(b), &y) == 0 && x.st_dev == y.st_dev &&
         x.st_ino == y.st_ino;
}

// A write to a pipe without reader raises SIGPIPE, which ends the process;
// ignored, the write fails with EPIPE.
void survive_broken_console() { std::signal(SIGPIPE, SIG_IGN); }

long read_stdin(char* buf, std::size_t n) {
  for (;;) {
    ssize_t got = read(STDIN_FILENO, buf, n);
    if (got < 0 && errno == EINTR) continue;
    return static_cast<long>(got);
  }
}

void wait_for_key() {
  // Standard output on the controlling terminal (tcgetpgrp fails on any
  // other), in its foreground process group: a person reads the run there.
  // A background job that touched the terminal's settings would be stopped.
  if (isatty(STDOUT_FILENO) != 1 || tcgetpgrp(STDOUT_FILENO) != getpgrp()) return;
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;  // no controlling terminal
  if (tcgetattr(fd, &saved_tty) != 0) {
    close(fd);
    return;
  }
  termios raw = saved_tty;
  // No echo, no line editing, no signal keys, no flow control: any key,
  // Ctrl+C, Ctrl+S and Ctrl+Q included, is just a byte.
  raw.c_lflag &= ~(ECHO | ICANON | ISIG | IEXTEN);
  raw.c_iflag &= ~(IXON | IXOFF | ICRNL | INLCR | IGNCR);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw_tty = raw;

  tty_fd = fd;
  sigset_t all, before;
  sigfillset(&all);
  {
    WaitSignals handlers;
    if (tcsetattr(fd, TCSANOW, &raw) == 0) {
      // Said once raw mode is on, so that a key pressed on seeing it is
      // not echoed.
      (void)!write(STDERR_FILENO, key_wait_note, sizeof key_wait_note - 1);
      unsigned char c;
      if (read_byte(fd, c, -1)) consume_rest_of_key(fd, c);
    }
    // No handler may take raw mode again once it is given back; a signal
    // that comes now is delivered as it would have been before the wait.
    sigprocmask(SIG_BLOCK, &all, &before);
    tty_fd = -1;
    tcsetattr(fd, TCSANOW, &saved_tty);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  close(fd);
}

unsigned usable_cpus() {
#ifdef __linux__
  // Fails only on a machine of more CPUs than a cpu_set_t holds (1024).
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return static_cast<unsigned>(CPU_COUNT(&set));
#endif
  unsigned cpus = std::thread::hardware_concurrency();
  return cpus > 0 ? cpus : 1;
}

namespace {

// The least of the soft limits on the address space and on data, in
// bytes; RLIM_INFINITY when there is none.
rlim_t memory_limit() {
  rlim_t least = RLIM_INFINITY;
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit r;
    if (getrlimit(resource, &r) == 0 && r.rlim_cur != RLIM_INFINITY && r.rlim_cur < least)
      least = r.rlim_cur;
  }
  return least;
}

// The process's address space now, in bytes; 0 when it cannot be told.
std::size_t address_space() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  if (!(statm >> pages)) return 0;
  long page = sysconf(_SC_PAGESIZE);
  return pages * static_cast<std::size_t>(page > 0 ? page : 4096);
}

// The stack of each thread the tool starts (read-ahead, writers, merge
// workers), set as the default by fit_thread_stacks(). The deepest of them,
// a merge worker, uses under 20 KiB; the C library's default is the stack
// limit, mostly 8 MiB, which counts in full against an address-space limit
// and left too little for the buffers after a thread or two.
constexpr std::size_t thread_stack_bytes = 256u << 10;
bool stacks_fitted = false;

// What a thread's stack takes: the one set above, else the stack limit,
// or glibc's 8 MiB without one.
std::size_t stack_bytes() {
  if (stacks_fitted) return thread_stack_bytes;
  rlimit stack;
  if (getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY)
    return stack.rlim_cur;
  return 8u << 20;
}

// Under a limit, what the run keeps for itself beside the threads: the
// hold, the lines, the tail's windows.
constexpr std::size_t run_keeps = 4u << 20;

// The address space that threads and their buffers may still take under
// the limit: half of what is left, and never what the run keeps; all
// without a limit.
std::size_t room_for_threads() {
  rlim_t limit = memory_limit();
  if (limit == RLIM_INFINITY) return SIZE_MAX;
  std::size_t used = address_space();
  if (used == 0 || used >= limit) return 0;
  std::size_t left = limit - used;
  if (left <= run_keeps) return 0;
  return std::min(left / 2, left - run_keeps);
}

}  // namespace

void fit_memory_pools() {
#ifdef __GLIBC__
  if (memory_limit() != RLIM_INFINITY) mallopt(M_ARENA_MAX, 1);
#endif
}

void fit_thread_stacks() {
#ifdef __GLIBC__
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return;
  if (pthread_attr_setstacksize(&attr, thread_stack_bytes) == 0 &&
      pthread_setattr_default_np(&attr) == 0)
    stacks_fitted = true;
  pthread_attr_destroy(&attr);
#endif
}

bool thread_fits(std::size_t buffers) { return stack_bytes() + buffers <= room_for_threads(); }

unsigned workers_that_fit(unsigned workers) {
  if (workers == 0) return 0;
  // A worker's stack and its two batches with their merged texts.
  std::size_t per_worker = stack_bytes() + (4u << 20);
  std::size_t fit = room_for_threads() / per_worker;
  return fit < workers ? static_cast<unsigned>(fit) : workers;
}

}  // namespace scenetween::platform

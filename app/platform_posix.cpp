// POSIX side of the platform layer.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "app/platform.hpp"

namespace scenetween::platform {
namespace {

// The terminal's settings while the key wait has changed them, for the
// signal handler to put back.
int tty_fd = -1;
termios saved_tty;

void restore_and_die(int sig) {
  if (tty_fd >= 0) tcsetattr(tty_fd, TCSANOW, &saved_tty);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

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

std::FILE* open_output(const char* name) { return std::fopen(name, "w"); }

bool is_directory(std::FILE* f) {
  struct stat st;
  return fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode);
}

bool same_file(const char* path, std::FILE* f) {
  struct stat a, b;
  if (stat(path, &a) != 0 || fstat(fileno(f), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool stdout_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

void wait_for_key() {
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

  tty_fd = fd;
  struct sigaction restore{}, old_term{}, old_hup{};
  restore.sa_handler = restore_and_die;
  sigemptyset(&restore.sa_mask);
  sigaction(SIGTERM, &restore, &old_term);
  sigaction(SIGHUP, &restore, &old_hup);

  if (tcsetattr(fd, TCSANOW, &raw) == 0) {
    unsigned char c;
    if (read_byte(fd, c, -1)) consume_rest_of_key(fd, c);
    tcsetattr(fd, TCSANOW, &saved_tty);
  }

  sigaction(SIGTERM, &old_term, nullptr);
  sigaction(SIGHUP, &old_hup, nullptr);
  tty_fd = -1;
  close(fd);
}

}  // namespace scenetween::platform

// The key wait, driven through a pseudo-terminal.
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/process.hpp"

namespace scenetween {
namespace {

// Reads from fd until text has appeared or ms have passed.
bool read_until(int fd, std::string& seen, const std::string& text, int ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (seen.find(text) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buf[256];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    seen.append(buf, static_cast<std::size_t>(n));
  }
  return true;
}

// Whether done() becomes true within ms, asked every 10 ms.
template <class Done>
bool within(int ms, Done done) {
  for (int waited = 0; waited < ms; waited += 10) {
    if (done()) return true;
    usleep(10000);
  }
  return false;
}

bool exited_within(pid_t pid, int ms, int& status) {
  return within(ms, [&] { return waitpid(pid, &status, WNOHANG) == pid; });
}

// Waits up to ms for process pid to be stopped, as /proc shows it.
bool stopped_within(pid_t pid, int ms) {
  std::string stat_path = "/proc/" + std::to_string(pid) + "/stat";
  return within(ms, [&] {
    std::ifstream stat(stat_path);
    std::string line;
    std::getline(stat, line);
    // pid (name) state ...: the name may hold spaces and parentheses.
    std::size_t close = line.rfind(')');
    return close != line.npos && close + 2 < line.size() &&
           (line[close + 2] == 'T' || line[close + 2] == 't');
  });
}

bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] &&
         a.c_cc[VTIME] == b.c_cc[VTIME];
}

// Waits up to ms for the terminal's settings to be want (same) or to differ
// from it (!same). Wine's console host, a process of its own, puts them
// back only after the program ends.
bool settings_become(int fd, const termios& want, bool same, int ms) {
  return within(ms, [&] {
    termios now;
    return tcgetattr(fd, &now) == 0 && same_settings(now, want) == same;
  });
}

// Waits up to ms for the tool (or Wine's console, at the program's first
// console read) to switch the terminal's echo off.
bool echo_off_within(int master, int ms) {
  return within(ms, [&] {
    termios now;
    return tcgetattr(master, &now) == 0 && !(now.c_lflag & ECHO);
  });
}

// text without the cursor show and hide sequences (ESC [ ? digits h or l)
// that Wine's console writes to its terminal around a program.
std::string without_cursor_modes(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 3, "\x1b[?") == 0) {
      std::size_t end = text.find_first_not_of("0123456789", i + 3);
      if (end != std::string::npos && (text[end] == 'h' || text[end] == 'l')) {
        i = end;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// How long the tool may take to reach its first text: Wine starting a
// console program can take tens of seconds, more on a fresh prefix.
int startup_ms() { return testing::windows_tool() ? 120000 : 10000; }

// Starts the tool under test with list.txt in dir, its terminal a new
// pseudo-terminal whose master side is master; a run that hangs is killed
// after 30 s (Wine: after 240 s).
pid_t start_on_pty(const testing::TempDir& dir, int& master) {
  std::vector<std::string> command = testing::tool_command();
  command.push_back("list.txt");
  std::vector<char*> argv;
  for (auto& a : command) argv.push_back(a.data());
  argv.push_back(nullptr);
  unsigned limit = testing::windows_tool() ? 240 : 30;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    alarm(limit);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Answers the three prompts as typed (Enter sends CR), each once it shows.
// Wine's console draws a prompt's last blank as a cursor move.
bool answer_prompts(int master, std::string& seen, const std::vector<std::string>& answers) {
  static const char* const prompts[] = {"Enter FileName 1.>", "Enter FileName 2.>",
                                        "Enter Output FileName>"};
  for (int i = 0; i < 3; ++i) {
    if (!read_until(master, seen, prompts[i], startup_ms())) return false;
    // Before Wine's console has switched the terminal, it would echo.
    if (testing::windows_tool() && !echo_off_within(master, 5000)) return false;
    const std::string& a = answers[static_cast<std::size_t>(i)];
    if (write(master, a.data(), a.size()) != static_cast<ssize_t>(a.size())) return false;
  }
  return true;
}

// Runs the tool on dir's list.txt to its key wait, sends keys and checks
// that the wait really waited, ended on them with status 1 and left the
// terminal as it was.
void expect_key_ends_wait(const testing::TempDir& dir, const char* name,
                          const std::string& keys) {
  int master;
  pid_t pid = start_on_pty(dir, master);
  ASSERT_GE(pid, 0);
  termios before;
  ASSERT_EQ(tcgetattr(master, &before), 0);
  std::string seen;
  ASSERT_TRUE(read_until(master, seen, "Done..", startup_ms())) << name << seen;
  int status = 0;
  EXPECT_FALSE(exited_within(pid, 300, status)) << name << ": did not wait";
  // The key arrives once the wait has switched the terminal.
  ASSERT_TRUE(echo_off_within(master, 5000)) << name;
  ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  ASSERT_TRUE(exited_within(pid, 5000, status)) << name << ": still waiting";
  EXPECT_TRUE(WIFEXITED(status)) << name;
  EXPECT_EQ(WEXITSTATUS(status), 1) << name;
  EXPECT_TRUE(settings_become(master, before, true, 5000)) << name;
  // Nothing of the key was echoed or left over. The Windows console
  // writes CR LF, which the terminal's output processing makes CR CR LF.
  read_until(master, seen, "\x01", 100);
  EXPECT_EQ(without_cursor_modes(seen.substr(seen.find("Done.."))),
            testing::tool_lines("Done..\r\n"))
      << name;
  close(master);
}

// Shift, Ctrl, Alt or Caps Lock pressed alone send nothing to a terminal,
// so that they do not end the wait is shown by the unit test of the
// Windows key decision (app/key_events_test.cpp), not here.
TEST(KeyWait, EndsOnAKeyAndRestoresTheTerminal) {
  testing::TempDir dir;
  dir.write("a.pov", "x 1\n");
  dir.write("b.pov", "x 2\n");
  dir.write("list.txt", "a.pov b.pov o.pov\n");
  static const struct {
    const char* name;
    std::string keys;
  } keys[] = {
      {"plain key", "x"},
      {"shifted key", "X"},
      {"space", " "},
      {"cursor key", "\x1b[A"},
      {"function key (SS3)", "\x1bOP"},
      {"function key (CSI)", "\x1b[15~"},
      {"Ctrl+C", "\x03"},
      {"Ctrl+S", "\x13"},
  };
  for (const auto& k : keys) expect_key_ends_wait(dir, k.name, k.keys);
}

TEST(KeyWait, QuitAndSuspendKeysAreKeys) {
  if (testing::windows_tool())
    GTEST_SKIP() << "Wine's console leaves the terminal's signal keys on: Ctrl+\\ ends "
                    "Wine itself (status 0) and Ctrl+Z never reaches the program";
  testing::TempDir dir;
  dir.write("a.pov", "x 1\n");
  dir.write("b.pov", "x 2\n");
  dir.write("list.txt", "a.pov b.pov o.pov\n");
  expect_key_ends_wait(dir, "Ctrl+\\", "\x1c");
  expect_key_ends_wait(dir, "Ctrl+Z", "\x1a");
}

TEST(ConsoleNames, TypedAnswersOpenAndShowAsGiven) {
  if (testing::windows_tool() && !testing::utf8_locale())
    GTEST_SKIP() << "Wine names Linux files in the locale's character set; run with a "
                    "UTF-8 locale (LANG=C.UTF-8)";
  testing::TempDir dir;
  dir.write("é.pov", "x 1\n");
  dir.write("終.pov", "x 2\n");
  int master;
  pid_t pid = start_on_pty(dir, master);  // no list.txt: the tool asks
  ASSERT_GE(pid, 0);
  std::string seen;
  ASSERT_TRUE(answer_prompts(master, seen, {"é.pov\r", "終.pov\r", "δ.pov\r"})) << seen;
  ASSERT_TRUE(read_until(master, seen, "Done..", startup_ms())) << seen;
  ASSERT_TRUE(echo_off_within(master, 5000));
  ASSERT_EQ(write(master, "x", 1), 1);
  int status = 0;
  ASSERT_TRUE(exited_within(pid, 5000, status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  std::string shown = without_cursor_modes(seen);
  for (const char* report :
       {"opening é.pov..Ok..", "opening 終.pov..Ok..", "opening δ.pov..for outputOk.."})
    EXPECT_NE(shown.find(report), std::string::npos) << report << "\n" << shown;
  EXPECT_EQ(dir.read("δ.pov"), testing::tool_lines("x (1.000000+(2.000000-1.000000)*clock) \n"));
  close(master);
}

TEST(KeyWait, TerminalRestoredWhenTerminated) {
  testing::TempDir dir;
  dir.write("a.pov", "x 1\n");
  dir.write("list.txt", "a.pov a.pov\n");
  int master;
  pid_t pid = start_on_pty(dir, master);
  ASSERT_GE(pid, 0);
  termios before;
  ASSERT_EQ(tcgetattr(master, &before), 0);
  std::string seen;
  // Two names only: the tool asks for them; answer and reach the wait.
  ASSERT_TRUE(answer_prompts(master, seen, {"a.pov\r", "a.pov\r", "\r"})) << seen;
  ASSERT_TRUE(read_until(master, seen, "Done..", startup_ms())) << seen;
  usleep(testing::windows_tool() ? 500000 : 200000);
  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_TRUE(exited_within(pid, 5000, status));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_TRUE(settings_become(master, before, true, 5000));
  close(master);
}

// Starts the tool as a shell starts a job: in its own process group, in the
// foreground of the terminal, under a session leader that waits for it, so
// that the group is not orphaned and SIGTSTP stops it. The leader exits
// with the tool's status; the tool's pid is the terminal's foreground group.
pid_t start_as_job(const testing::TempDir& dir, int& master) {
  pid_t leader = forkpty(&master, nullptr, nullptr, nullptr);
  if (leader != 0) return leader;
  if (chdir(dir.path().c_str()) != 0) _exit(127);
  alarm(30);
  pid_t tool = fork();
  if (tool == 0) {
    setpgid(0, 0);
    signal(SIGTTOU, SIG_IGN);
    tcsetpgrp(STDIN_FILENO, getpid());
    signal(SIGTTOU, SIG_DFL);
    execl(SCENETWEEN_BIN, SCENETWEEN_BIN, "list.txt", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(tool, &status, 0);
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

TEST(KeyWait, TerminalRestoredOnSignalsFromOutside) {
  if (testing::windows_tool()) GTEST_SKIP() << "a POSIX terminal: the Windows build waits on its console";
  testing::TempDir dir;
  dir.write("a.pov", "x 1\n");
  dir.write("b.pov", "x 2\n");
  dir.write("list.txt", "a.pov b.pov o.pov\n");
  // SIGINT and SIGQUIT end the run (Ctrl+C at the keyboard is only a key);
  // SIGQUIT leaves no core file.
  rlimit core;
  getrlimit(RLIMIT_CORE, &core);
  rlimit no_core = core;
  no_core.rlim_cur = 0;
  for (int sig : {SIGINT, SIGQUIT}) {
    int master;
    setrlimit(RLIMIT_CORE, &no_core);
    pid_t pid = start_on_pty(dir, master);
    setrlimit(RLIMIT_CORE, &core);
    ASSERT_GE(pid, 0);
    termios before;
    ASSERT_EQ(tcgetattr(master, &before), 0);
    std::string seen;
    ASSERT_TRUE(read_until(master, seen, "Done..", 10000)) << sig << seen;
    ASSERT_TRUE(settings_become(master, before, false, 5000)) << sig << ": no key wait";
    kill(pid, sig);
    int status = 0;
    ASSERT_TRUE(exited_within(pid, 5000, status)) << sig;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig;
    termios after;
    ASSERT_EQ(tcgetattr(master, &after), 0);
    EXPECT_TRUE(same_settings(before, after)) << sig;
    close(master);
  }

  // SIGTSTP gives the terminal back while stopped; SIGCONT takes it again
  // and the wait goes on to its key.
  int master;
  pid_t leader = start_as_job(dir, master);
  ASSERT_GE(leader, 0);
  termios before;
  ASSERT_EQ(tcgetattr(master, &before), 0);
  std::string seen;
  ASSERT_TRUE(read_until(master, seen, "Done..", 10000)) << seen;
  ASSERT_TRUE(settings_become(master, before, false, 5000)) << "no key wait";
  pid_t tool = tcgetpgrp(master);
  ASSERT_GT(tool, 0);
  ASSERT_NE(tool, leader);
  kill(tool, SIGTSTP);
  EXPECT_TRUE(settings_become(master, before, true, 5000)) << "raw while stopped";
  // The terminal is put back just before the tool stops itself: a SIGCONT
  // sent in between would be spent before the stop, which would then last.
  if (std::ifstream("/proc/self/stat")) {
    EXPECT_TRUE(stopped_within(tool, 5000)) << "not stopped";
  } else {
    usleep(200000);  // no /proc: time to stop
  }
  kill(tool, SIGCONT);
  EXPECT_TRUE(settings_become(master, before, false, 5000)) << "not raw again";
  ASSERT_EQ(write(master, "q", 1), 1);
  int status = 0;
  ASSERT_TRUE(exited_within(leader, 5000, status)) << "still waiting";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  termios after;
  ASSERT_EQ(tcgetattr(master, &after), 0);
  EXPECT_TRUE(same_settings(before, after));
  close(master);
}

}  // namespace
}  // namespace scenetween

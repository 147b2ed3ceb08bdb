// The key wait, driven through a pseudo-terminal.
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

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

bool exited_within(pid_t pid, int ms, int& status) {
  for (int waited = 0; waited < ms; waited += 10) {
    if (waitpid(pid, &status, WNOHANG) == pid) return true;
    usleep(10000);
  }
  return false;
}

bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] &&
         a.c_cc[VTIME] == b.c_cc[VTIME];
}

// Starts the tool with list.txt in dir, its terminal a new pseudo-terminal
// whose master side is master; a run that hangs is killed after 30 s.
pid_t start_on_pty(const testing::TempDir& dir, int& master) {
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    alarm(30);
    execl(SCENETWEEN_BIN, SCENETWEEN_BIN, "list.txt", static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

TEST(KeyWait, EndsOnAKeyAndRestoresTheTerminal) {
  if (testing::windows_tool()) GTEST_SKIP() << "a POSIX terminal: the Windows build waits on its console";
  testing::TempDir dir;
  dir.write("a.pov", "x 1\n");
  dir.write("b.pov", "x 2\n");
  dir.write("list.txt", "a.pov b.pov o.pov\n");
  static const struct {
    const char* name;
    std::string keys;
  } keys[] = {
      {"plain key", "q"},
      {"cursor key", "\x1b[A"},
      {"function key", "\x1b[15~"},
      {"Ctrl+C", "\x03"},
  };
  for (const auto& k : keys) {
    int master;
    pid_t pid = start_on_pty(dir, master);
    ASSERT_GE(pid, 0);
    termios before;
    ASSERT_EQ(tcgetattr(master, &before), 0);
    std::string seen;
    ASSERT_TRUE(read_until(master, seen, "Done..", 10000)) << k.name << seen;
    int status = 0;
    EXPECT_FALSE(exited_within(pid, 300, status)) << k.name << ": did not wait";
    // Give the tool time to switch the terminal before the key arrives.
    usleep(100000);
    ASSERT_EQ(write(master, k.keys.data(), k.keys.size()),
              static_cast<ssize_t>(k.keys.size()));
    ASSERT_TRUE(exited_within(pid, 5000, status)) << k.name << ": still waiting";
    EXPECT_TRUE(WIFEXITED(status)) << k.name;
    EXPECT_EQ(WEXITSTATUS(status), 1) << k.name;
    termios after;
    ASSERT_EQ(tcgetattr(master, &after), 0);
    EXPECT_TRUE(same_settings(before, after)) << k.name;
    // Nothing of the key was echoed or left over.
    read_until(master, seen, "\x01", 100);
    EXPECT_EQ(seen.substr(seen.find("Done..")), "Done..\r\n") << k.name;
    close(master);
  }
}

TEST(KeyWait, TerminalRestoredWhenTerminated) {
  if (testing::windows_tool()) GTEST_SKIP() << "a POSIX terminal: the Windows build waits on its console";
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
  ASSERT_TRUE(read_until(master, seen, "Enter FileName 1.> ", 10000)) << seen;
  std::string answers = "a.pov\na.pov\n\n";
  ASSERT_EQ(write(master, answers.data(), answers.size()),
            static_cast<ssize_t>(answers.size()));
  ASSERT_TRUE(read_until(master, seen, "Done..", 10000)) << seen;
  usleep(200000);
  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_TRUE(exited_within(pid, 5000, status));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  termios after;
  ASSERT_EQ(tcgetattr(master, &after), 0);
  EXPECT_TRUE(same_settings(before, after));
  close(master);
}

// Waits up to ms for the terminal's settings to be want (same) or to differ
// from it (!same).
bool settings_become(int fd, const termios& want, bool same, int ms) {
  for (int waited = 0; waited < ms; waited += 10) {
    termios now;
    if (tcgetattr(fd, &now) == 0 && same_settings(now, want) == same) return true;
    usleep(10000);
  }
  return false;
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

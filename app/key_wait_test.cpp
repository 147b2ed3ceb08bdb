// The key wait, driven through a pseudo-terminal.
#include <poll.h>
#include <pty.h>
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

}  // namespace
}  // namespace scenetween

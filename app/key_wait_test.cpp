// The key wait, driven through a pseudo-terminal.
#include <fcntl.h>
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

#include "app/version.hpp"
#include "tests/process.hpp"

namespace scenetween {
namespace {

// A start and an end scene of one differing line, and the list file that
// names them and o.pov.
void write_one_pair(testing::TempDir& dir) {
  dir.write("a.pov", "x 1\n");
  dir.write("b.pov", "x 2\n");
  dir.write("list.txt", "a.pov b.pov o.pov\n");
}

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

// text as it reads on the screen, without the cursor show and hide
// sequences (ESC [ ? digits h or l) that Wine's console writes to its
// terminal around a program, and with its way of drawing a blank (erase
// to the line's end, ESC [ K, then one step right, ESC [ 1 C) as a blank.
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
    if (text.compare(i, 7, "\x1b[K\x1b[1C") == 0) {
      out += ' ';
      i += 6;
      continue;
    }
    out += text[i];
  }
  return out;
}

// How long the tool may take to reach its first text: Wine starting a
// console program can take tens of seconds, more on a fresh prefix.
int startup_ms() { return testing::windows_tool() ? 120000 : 10000; }

// Where the tool's standard output and input go besides the terminal.
struct Redirect {
  int stdout_fd = -1;       // standard output onto this file or pipe
  bool null_stdin = false;  // standard input from /dev/null
};

// Starts the tool under test with args (list.txt) in dir, its terminal a
// new pseudo-terminal whose master side is master; a run that hangs is
// killed after 30 s (Wine: after 240 s).
pid_t start_on_pty(const testing::TempDir& dir, int& master, Redirect redirect = {},
                   const std::vector<std::string>& args = {"list.txt"}) {
  std::vector<std::string> command = testing::tool_command();
  command.insert(command.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : command) argv.push_back(a.data());
  argv.push_back(nullptr);
  unsigned limit = testing::windows_tool() ? 240 : 30;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    if (redirect.stdout_fd >= 0 && dup2(redirect.stdout_fd, STDOUT_FILENO) < 0) _exit(127);
    if (redirect.null_stdin && !freopen("/dev/null", "r", stdin)) _exit(127);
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
                          const std::string& keys, Redirect redirect = {}) {
  int master;
  pid_t pid = start_on_pty(dir, master, redirect);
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
  // Standard error, on the terminal too, says that it waits.
  EXPECT_EQ(without_cursor_modes(seen.substr(seen.find("Done.."))),
            testing::tool_lines("Done..\r\nscenetween: press a key to close\r\n"))
      << name;
  close(master);
}

// Shift, Ctrl, Alt or Caps Lock pressed alone send nothing to a terminal,
// so that they do not end the wait is shown by the unit test of the
// Windows key decision (app/key_events_test.cpp), not here.
TEST(KeyWait, EndsOnAKeyAndRestoresTheTerminal) {
  testing::TempDir dir;
  write_one_pair(dir);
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
  write_one_pair(dir);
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

// Starts the tool under test with list.txt as a shell starts a job: in its
// own process group, under a session leader that waits for it, so that the
// group is not orphaned and SIGTSTP stops it. In the foreground of the
// terminal, or else as a background job (`&`). The leader exits with the
// tool's status; the tool's pid is its process group.
pid_t start_as_job(const testing::TempDir& dir, int& master, bool foreground = true) {
  std::vector<std::string> command = testing::tool_command();
  command.push_back("list.txt");
  std::vector<char*> argv;
  for (auto& a : command) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t leader = forkpty(&master, nullptr, nullptr, nullptr);
  if (leader != 0) return leader;
  if (chdir(dir.path().c_str()) != 0) _exit(127);
  alarm(testing::windows_tool() ? 240 : 30);
  pid_t tool = fork();
  if (tool == 0) {
    setpgid(0, 0);
    if (foreground) {
      signal(SIGTTOU, SIG_IGN);
      tcsetpgrp(STDIN_FILENO, getpid());
      signal(SIGTTOU, SIG_DFL);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(tool, &status, 0);
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

TEST(KeyWait, TerminalRestoredOnSignalsFromOutside) {
  if (testing::windows_tool()) GTEST_SKIP() << "a POSIX terminal: the Windows build waits on its console";
  testing::TempDir dir;
  write_one_pair(dir);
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

// Reads the terminal into seen until process pid has exited, up to ms;
// whether it exited.
bool exits_reading(pid_t pid, int master, std::string& seen, int ms, int& status) {
  return within(ms, [&] {
    char buf[4096];
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      seen.append(buf, static_cast<std::size_t>(n));
    }
    return waitpid(pid, &status, WNOHANG) == pid;
  });
}

// How a run on the terminal master ended without a key: whether it did
// within the start-up time (else it is killed), its status, and what the
// terminal showed.
struct EndWithoutKey {
  bool ended;
  int status = 0;
  std::string seen;
};

EndWithoutKey run_without_key(pid_t pid, int master) {
  EndWithoutKey e;
  e.ended = exits_reading(pid, master, e.seen, startup_ms(), e.status);
  if (!e.ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &e.status, 0);
  }
  read_until(master, e.seen, "\x01", 100);  // what is left on the terminal
  return e;
}

// Checks that the run pid on the terminal master ends by itself with
// status want (1 for the list-file form), no key sent, and leaves the
// terminal's settings alone; console() then gives its console text, seen
// that on the terminal, which must end with done.
template <class Console>
void expect_no_wait(const char* name, pid_t pid, int master, const std::string& done,
                    Console console, int want = 1) {
  termios before;
  ASSERT_EQ(tcgetattr(master, &before), 0) << name;
  auto [ended, status, seen] = run_without_key(pid, master);
  EXPECT_TRUE(ended) << name << ": waited\n" << seen;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == want) << name << ": " << status;
  termios after;
  ASSERT_EQ(tcgetattr(master, &after), 0) << name;
  EXPECT_TRUE(same_settings(before, after)) << name;
  std::string text = console(seen);
  EXPECT_TRUE(text.size() >= done.size() &&
              text.compare(text.size() - done.size(), done.size(), done) == 0)
      << name << "\n" << text;
  close(master);
}

// Who watches is told by standard output: a run whose console text goes to
// a file or a pipe ends at Done.. without a key, also with the terminal at
// hand; with standard input redirected (`scenetween list.txt < /dev/null`
// on a terminal) it still waits. The command-line form, --help and
// --version never wait.
TEST(KeyWait, WaitsOnlyWhereTheConsoleIsWatched) {
  enum class Console { terminal, file, pipe };
  const std::string version_line = std::string("scenetween ") + version;
  const struct {
    const char* name;
    Console console;
    bool null_stdin;
    std::vector<std::string> args;
    bool waits;
    int status;         // without a wait
    std::string shown;  // the end of the console text, without its line end
  } rows[] = {
      {"output to a file", Console::file, false, {"list.txt"}, false, 1, "Done.."},
      {"output to a pipe", Console::pipe, false, {"list.txt"}, false, 1, "Done.."},
      {"standard input from /dev/null", Console::terminal, true, {"list.txt"}, true, 1, ""},
      {"the command-line form", Console::terminal, false, {"-o", "o.pov", "a.pov", "b.pov"},
       false, 0, "Done.."},
      {"--version", Console::terminal, false, {"--version"}, false, 0, version_line},
      {"--help", Console::terminal, false, {"--help"}, false, 0, "."},
  };
  testing::TempDir dir;
  write_one_pair(dir);
  for (const auto& row : rows) {
    if (row.waits) {
      // Wine's console takes its keys from standard input, so none comes
      // from the terminal with /dev/null there.
      if (testing::windows_tool() && row.null_stdin) continue;
      Redirect redirect;
      redirect.null_stdin = row.null_stdin;
      expect_key_ends_wait(dir, row.name, "x", redirect);
      continue;
    }
    int file = -1, ends[2] = {-1, -1};
    Redirect redirect;
    if (row.console == Console::file) {
      file = open(dir.file("console").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      ASSERT_GE(file, 0) << row.name;
      redirect.stdout_fd = file;
    } else if (row.console == Console::pipe) {
      ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0) << row.name;
      redirect.stdout_fd = ends[1];
    }
    int master;
    pid_t pid = start_on_pty(dir, master, redirect, row.args);
    if (file >= 0) close(file);
    if (ends[1] >= 0) close(ends[1]);
    ASSERT_GE(pid, 0) << row.name;
    // The terminal's output processing makes each line end CR LF.
    const std::string done = testing::tool_lines(
        row.shown + (row.console == Console::terminal ? "\r\n" : "\n"));
    expect_no_wait(row.name, pid, master, done, [&](const std::string& seen) {
      if (row.console == Console::file) return dir.read("console");
      if (row.console == Console::terminal) return without_cursor_modes(seen);
      std::string text;
      char buf[4096];
      for (ssize_t n; (n = read(ends[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
      return text;
    }, row.status);
    if (ends[0] >= 0) close(ends[0]);
  }
}

// Nor a background job (`scenetween list.txt &`): it writes to the
// terminal, but a key wait there would stop it (SIGTTOU) until `fg`.
TEST(KeyWait, NoWaitAsABackgroundJob) {
  if (testing::windows_tool())
    GTEST_SKIP() << "a Windows console has no background jobs, and Wine's console, reading "
                    "the terminal from the background, is stopped by SIGTTIN";
  testing::TempDir dir;
  write_one_pair(dir);
  int master;
  pid_t leader = start_as_job(dir, master, false);
  ASSERT_GE(leader, 0);
  // The terminal's output processing makes each line end CR LF.
  expect_no_wait("background job", leader, master, "Done..\r\n",
                 [](const std::string& seen) { return seen; });
}

// A name cannot work the terminal it is shown on: its control characters
// (here a title change, a bell, a clear screen, DEL and 0x01) show as '?'.
// Written to a file, the bytes are as they are.
TEST(ConsoleNames, ControlCharactersShowAsQuestionMarksOnATerminal) {
  testing::TempDir dir;
  const std::string name = "a\x1b]0;title\x07\x1b[2J\x7f\x01.pov";
  dir.write("list.txt", name + " b.pov o.pov\n");  // a missing input ends the run
  int master;
  pid_t pid = start_on_pty(dir, master);
  ASSERT_GE(pid, 0);
  std::string seen;
  int status = 0;
  bool ended = exits_reading(pid, master, seen, startup_ms(), status);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  read_until(master, seen, "\x01", 100);  // what is left on the terminal
  EXPECT_TRUE(ended) << seen;
  std::string shown = without_cursor_modes(seen);
  EXPECT_NE(shown.find("opening a?]0;title??[2J??.pov..FAILED!"), std::string::npos) << shown;
  EXPECT_EQ(shown.find(name), std::string::npos) << shown;
  close(master);

  testing::Outcome r = testing::run_tool({"list.txt"}, dir.path());
  EXPECT_EQ(r.output, "opening list.txt..\nOk..\nopening " + name + "..FAILED!\n");

  // A whole run: the output's report, and the notes on standard error.
  // Windows names hold no control characters.
  if (testing::windows_tool()) return;
  const std::string start = "a\x1b[2J.pov", output = "o\x07.pov";
  // and a scene's token, named in a note
  dir.write(start, "color Red\ny \x1b[2J\x01\n");
  dir.write("b.pov", "color Blue\ny \x1b[2J\x02\n");
  dir.write("list.txt", start + " b.pov " + output + "\n");
  pid = start_on_pty(dir, master);
  ASSERT_GE(pid, 0);
  seen.clear();
  ASSERT_TRUE(read_until(master, seen, "Done..", startup_ms())) << seen;
  ASSERT_TRUE(echo_off_within(master, 5000));
  ASSERT_EQ(write(master, "x", 1), 1);
  ASSERT_TRUE(exited_within(pid, 5000, status));
  shown = without_cursor_modes(seen);
  for (const char* text : {"opening a?[2J.pov..Ok..", "opening o?.pov..for outputOk..",
                           "scenetween: a?[2J.pov:1: b.pov:1: ",
                           "scenetween: a?[2J.pov:2: b.pov:2: J? and J? are not numbers"})
    EXPECT_NE(shown.find(text), std::string::npos) << text << "\n" << shown;
  for (const std::string& raw : {start, output, std::string("\x1b[2J")})
    EXPECT_EQ(shown.find(raw), std::string::npos) << shown;
  close(master);
}

// On one terminal, the console and the notes on standard error stand in
// the order of the events, also where worker threads merge the pairs.
TEST(ConsoleNames, NotesInTheOrderOfTheEvents) {
  if (testing::windows_tool()) GTEST_SKIP() << "the console window's order is Wine's";
  testing::TempDir dir;
  dir.write("a.pov", "x 1\ncolor Red\ny 3\ncolor Green\n");
  dir.write("b.pov", "x 2\ncolor Blue\ny 4\ncolor Gray\n");
  dir.write("list.txt", "a.pov b.pov o.pov\n");
  int master;
  pid_t pid = start_on_pty(dir, master);
  ASSERT_GE(pid, 0);
  std::string seen;
  ASSERT_TRUE(read_until(master, seen, "Done..", startup_ms())) << seen;
  ASSERT_TRUE(echo_off_within(master, 5000));
  ASSERT_EQ(write(master, "x", 1), 1);
  int status = 0;
  ASSERT_TRUE(exited_within(pid, 5000, status));
  close(master);
  std::string shown = without_cursor_modes(seen);
  std::size_t at = 0;
  for (const char* line :
       {"1.000000 -> 2.000000 ..", "CANT INTERPOLATE NON NUMERICS..",
        "scenetween: a.pov:2: b.pov:2: Red and Blue", "3.000000 -> 4.000000 ..",
        "CANT INTERPOLATE NON NUMERICS..", "scenetween: a.pov:4: b.pov:4: Green and Gray",
        "scenetween: 2 numbers interpolated", "Done.."}) {
    std::size_t found = shown.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << " after " << at << "\n" << shown;
    at = found + 1;
  }
}

}  // namespace
}  // namespace scenetween

// End-to-end: what a run leaves of its output. A run that ended whole puts
// the new text in place; one that failed, or was ended by a signal, leaves
// the old output as it was, and no file of the tool's own beside it.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/process.hpp"

namespace scenetween {
namespace {

using testing::Outcome;
using testing::TempDir;

const char* const start_scene = "sphere { <0, 1, 2>, 0.5 }\n";
const char* const end_scene = "sphere { <0, 1, 3>, 0.5 }\n";
const char* const merged = "sphere{<0,1, (2.000000+(3.000000-2.000000)*clock) >,0.5}\n";
const char* const earlier = "an earlier output\n";
const std::string opened = "opening a.pov..Ok..\nopening b.pov..Ok..\n";
const std::string one_number =
    "scenetween: 1 number interpolated, 0 lines switch at clock 0.5, 0 lines kept from the start "
    "scene\n";

// The names in folder, sorted, one space apart.
std::string files_in(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  std::string s;
  for (const std::string& name : names) s += (s.empty() ? "" : " ") + name;
  return s;
}

mode_t mode_of(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// /proc/self/mem opens and fails to read (EIO at its first page).
bool proc_mem_fails() {
  std::ifstream probe("/proc/self/mem", std::ios::binary);
  char c;
  return probe && !probe.read(&c, 1);
}

// The tool under test with args through `sh -c script`, the tool's
// command line as "$@".
Outcome run_in_shell(const std::string& script, const std::vector<std::string>& args,
                     const std::string& cwd) {
  std::vector<std::string> command = {"sh", "-c", script, "sh"};
  for (const std::string& w : testing::tool_command()) command.push_back(w);
  command.insert(command.end(), args.begin(), args.end());
  return testing::run_program(command, cwd);
}

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("a.pov", start_scene);
    dir.write("b.pov", end_scene);
    dir.write("o.pov", earlier);
    if (!testing::windows_tool()) chmod(dir.file("o.pov").c_str(), 0640);
  }
  // Nothing but the test's own files in the folder: the scenes, the list
  // file and the output where they are, and those named.
  void expect_no_other_files(const std::vector<std::string>& more = {}) {
    std::set<std::string> names = {"a.pov", "b.pov"};
    for (const char* name : {"list.txt", "o.pov"})
      if (std::filesystem::exists(dir.file(name)) || std::filesystem::is_symlink(dir.file(name)))
        names.insert(name);
    names.insert(more.begin(), more.end());
    std::string expected;
    for (const std::string& name : names) expected += (expected.empty() ? "" : " ") + name;
    EXPECT_EQ(files_in(dir.path()), expected);
  }
  TempDir dir;
};

// Each row fails after the output was opened, or before: the old output
// stays byte for byte, and with its mode.
TEST_F(OutputFileTest, FailedRunKeepsTheOldOutput) {
  static const struct {
    const char* name;
    std::vector<std::string> args;
    const char* list;    // for the list-file form, else null
    const char* script;  // the shell around the tool, else null
    std::string console;
    std::string reason;  // a line on standard error
    bool posix;          // needs what only POSIX gives
    bool mem = false;    // reads /proc/self/mem (Wine reads Linux files too)
    int status = 1;      // -1: ended by a signal
  } rows[] = {
      {"an input that cannot be read", {"-o", "o.pov", "a.pov", "/proc/self/mem"}, nullptr, nullptr,
       "opening a.pov..Ok..\nopening /proc/self/mem..Ok..\nopening o.pov..for outputOk..\n"
       "reading /proc/self/mem..FAILED!\nDone..\n",
       "scenetween: /proc/self/mem: Input/output error\n", false, true},
      {"the list-file form, an input that cannot be read", {"list.txt"},
       "/proc/self/mem b.pov o.pov", nullptr,
       "opening list.txt..\nOk..\nopening /proc/self/mem..Ok..\nopening b.pov..Ok..\n"
       "opening o.pov..for outputOk..\nreading /proc/self/mem..FAILED!\nDone..\n",
       "scenetween: /proc/self/mem: Input/output error\n", false, true},
      {"an input that cannot be opened", {"-o", "o.pov", "a.pov", "missing.pov"}, nullptr, nullptr,
       "opening a.pov..Ok..\nopening missing.pov..FAILED!\n",
       "scenetween: missing.pov: No such file or directory\n", false},
      {"the list-file form, an input that cannot be opened", {"list.txt"},
       "a.pov missing.pov o.pov", nullptr,
       "opening list.txt..\nOk..\nopening a.pov..Ok..\nopening missing.pov..FAILED!\n",
       "scenetween: missing.pov: No such file or directory\n", false},
      // A write that fails: a file may grow no further than 1 block
      // (ulimit -f), and SIGXFSZ, ignored, lets the write fail (EFBIG).
      // The console is off, as it is a file too.
      {"a write that fails", {"-q", "-o", "o.pov", "big-a.pov", "big-b.pov"}, nullptr,
       "trap '' XFSZ; ulimit -f 1 && exec \"$@\"", "", "scenetween: o.pov: File too large\n",
       true},
      // Not ignored, SIGXFSZ ends the run.
      {"a file size limit", {"-q", "-o", "o.pov", "big-a.pov", "big-b.pov"}, nullptr,
       "ulimit -c 0 && ulimit -f 1 && exec \"$@\"", "", "", true, false, -1},
  };
  std::string big_a, big_b;
  for (int i = 0; i < 20000; ++i) {
    big_a += "x 1\n";
    big_b += "x 2\n";
  }
  for (const auto& row : rows) {
    if (row.posix && testing::windows_tool()) continue;  // Linux names and limits
    if (row.mem && !proc_mem_fails()) continue;
    SCOPED_TRACE(row.name);
    dir.write("o.pov", earlier);
    if (row.list) dir.write("list.txt", row.list);
    if (row.script) {
      dir.write("big-a.pov", big_a);
      dir.write("big-b.pov", big_b);
    }
    Outcome r = row.script ? run_in_shell(row.script, row.args, dir.path())
                           : testing::run_tool(row.args, dir.path());
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.output, row.console);
    if (testing::windows_tool()) {  // the C library's own words: only the name
      EXPECT_NE(r.errors.find(row.reason.substr(0, row.reason.find(": ", 12))), std::string::npos)
          << r.errors;
    } else {
      EXPECT_NE(r.errors.find(row.reason), std::string::npos) << r.errors;
    }
    EXPECT_EQ(dir.read("o.pov"), earlier);
    if (!testing::windows_tool()) {
      EXPECT_EQ(mode_of(dir.file("o.pov")), 0640u);
    }
    std::filesystem::remove(dir.file("big-a.pov"));
    std::filesystem::remove(dir.file("big-b.pov"));
    expect_no_other_files();
    std::filesystem::remove(dir.file("list.txt"));
  }
}

// A run that ended whole, a token-count mismatch included, puts its output
// in place: a new file with the mode fopen "w" gives (under umask 027), an
// old one keeping its mode.
TEST_F(OutputFileTest, WholeRunReplacesTheOutput) {
  static const struct {
    const char* name;
    std::vector<std::string> args;
    const char* list;  // for the list-file form, else null
    bool old_output;   // o.pov there before the run
    int status;
    std::string output;
    mode_t mode;
  } rows[] = {
      {"an old output", {"-o", "o.pov", "a.pov", "b.pov"}, nullptr, true, 0, merged, 0660},
      {"an old output of an odd mode", {"-o", "o.pov", "a.pov", "b.pov"}, nullptr, true, 0,
       merged, 0604},
      {"a new output", {"-o", "o.pov", "a.pov", "b.pov"}, nullptr, false, 0, merged, 0640},
      {"the list-file form", {"list.txt"}, "a.pov b.pov o.pov", true, 1, merged, 0600},
      {"a token-count mismatch", {"-o", "o.pov", "a.pov", "x.pov"}, nullptr, true, 0,
       "#if (clock < 0.5)\n" + std::string(start_scene) + "#else\nx 1\n#end\n", 0664},
  };
  dir.write("x.pov", "x 1\n");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.old_output) {
      dir.write("o.pov", earlier);
      if (!testing::windows_tool()) chmod(dir.file("o.pov").c_str(), row.mode);
    } else {
      std::filesystem::remove(dir.file("o.pov"));
    }
    if (row.list) dir.write("list.txt", row.list);
    Outcome r = testing::windows_tool() ? testing::run_tool(row.args, dir.path())
                                        : run_in_shell("umask 027 && exec \"$@\"", row.args,
                                                       dir.path());
    EXPECT_EQ(r.status, row.status) << r.errors;
    EXPECT_EQ(dir.read("o.pov"), testing::tool_lines(row.output));
    if (!testing::windows_tool()) {
      EXPECT_EQ(mode_of(dir.file("o.pov")), row.mode);
    }
    expect_no_other_files({"x.pov"});
    std::filesystem::remove(dir.file("list.txt"));
  }
}

// The output through a link: the link's target takes the text, beside
// itself, and the link stays a link.
TEST_F(OutputFileTest, LinkStaysALink) {
  if (testing::windows_tool()) GTEST_SKIP() << "POSIX links";
  std::filesystem::create_directory(dir.file("scenes"));
  std::filesystem::remove(dir.file("o.pov"));
  std::ofstream(dir.file("scenes/target.pov")) << earlier;
  std::filesystem::create_symlink("scenes/target.pov", dir.file("o.pov"));
  Outcome r = testing::run_tool({"-o", "o.pov", "a.pov", "b.pov"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("o.pov")));
  EXPECT_EQ(std::filesystem::read_symlink(dir.file("o.pov")), "scenes/target.pov");
  EXPECT_EQ(dir.read("scenes/target.pov"), merged);
  EXPECT_EQ(files_in(dir.file("scenes")), "target.pov");
  // A failed run leaves the target as it was.
  r = testing::run_tool({"-o", "o.pov", "a.pov", "missing.pov"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(dir.read("scenes/target.pov"), merged);
  expect_no_other_files({"scenes"});
  EXPECT_EQ(files_in(dir.file("scenes")), "target.pov");
}

// A device is written directly: the null device takes it all, a full one
// fails the run with the reason.
TEST_F(OutputFileTest, DevicesWrittenDirectly) {
  const std::string null = testing::windows_tool() ? "NUL" : "/dev/null";
  Outcome r = testing::run_tool({"-o", null, "a.pov", "b.pov"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, opened + "opening " + null + "..for outputOk..\n2.000000 -> 3.000000 ..\n"
                                                   "Done..\n");
  expect_no_other_files();
  if (testing::windows_tool() || access("/dev/full", W_OK) != 0) return;
  r = testing::run_tool({"-o", "/dev/full", "a.pov", "b.pov"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, opened + "opening /dev/full..for outputOk..\n2.000000 -> 3.000000 ..\n"
                               "writing /dev/full..FAILED!\nDone..\n");
  EXPECT_EQ(r.errors, "scenetween: /dev/full: No space left on device\n" + one_number);
  expect_no_other_files();
}

// A file another name shares (a hard link) is written in place: both
// names hold the new text, as before.
TEST_F(OutputFileTest, HardLinkStaysShared) {
  if (testing::windows_tool()) GTEST_SKIP() << "POSIX links";
  std::filesystem::create_hard_link(dir.file("o.pov"), dir.file("p.pov"));
  Outcome r = testing::run_tool({"-o", "o.pov", "a.pov", "b.pov"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(dir.read("o.pov"), merged);
  EXPECT_EQ(dir.read("p.pov"), merged);
  EXPECT_EQ(std::filesystem::hard_link_count(dir.file("o.pov")), 2u);
  expect_no_other_files({"p.pov"});
}

// Root writing over a user's output: the new file is the user's, with the
// same mode.
TEST_F(OutputFileTest, OwnerKept) {
  if (testing::windows_tool()) GTEST_SKIP() << "POSIX owners";
  if (geteuid() != 0) GTEST_SKIP() << "only root gives a file to another user";
  ASSERT_EQ(chown(dir.file("o.pov").c_str(), 65534, 65534), 0);
  Outcome r = testing::run_tool({"-o", "o.pov", "a.pov", "b.pov"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(dir.read("o.pov"), merged);
  struct stat st;
  ASSERT_EQ(stat(dir.file("o.pov").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  expect_no_other_files();
}

// As before where permissions say no: an output the user may not write is
// refused, even in a folder that would take a new file; a folder that
// takes no new file has a writable output written in place. Run as an
// unprivileged user (root may write anything).
TEST_F(OutputFileTest, PermissionsAsBefore) {
  if (testing::windows_tool()) GTEST_SKIP() << "POSIX permissions";
  std::vector<std::string> command = testing::tool_command();
  int user = -1;
  if (geteuid() == 0) {
    // From a copy of the tool: the build folder may be closed to that user.
    user = 65534;
    chmod(dir.path().c_str(), 0777);
    std::filesystem::create_directory(dir.file("bin"));
    chmod(dir.file("bin").c_str(), 0755);
    std::filesystem::copy_file(command[0], dir.file("bin/scenetween"));
    chmod(dir.file("bin/scenetween").c_str(), 0755);
    command[0] = dir.file("bin/scenetween");
  }
  static const struct {
    const char* folder;
    mode_t folder_mode, output_mode;
    int status;
    std::string console;
    std::string errors;
    const char* output;
  } rows[] = {
      {"closed", 0555, 0666, 0,
       opened + "opening o.pov..for outputOk..\n2.000000 -> 3.000000 ..\nDone..\n", one_number,
       merged},
      {"read-only output", 0777, 0444, 1, opened + "opening o.pov..for outputFAILED!\n",
       "scenetween: o.pov: Permission denied\n", earlier},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.folder);
    const std::string folder = dir.file(row.folder);
    std::filesystem::create_directory(folder);
    for (const char* name : {"a.pov", "b.pov", "o.pov"})
      std::filesystem::copy_file(dir.file(name), folder + "/" + name);
    // The user's own, so that the new file could have its owner.
    if (user >= 0) {
      for (const char* name : {"", "/a.pov", "/b.pov", "/o.pov"})
        ASSERT_EQ(chown((folder + name).c_str(), user, user), 0);
    }
    chmod((folder + "/o.pov").c_str(), row.output_mode);
    chmod(folder.c_str(), row.folder_mode);
    std::vector<std::string> args = command;
    for (const char* arg : {"-o", "o.pov", "a.pov", "b.pov"}) args.push_back(arg);
    Outcome r = testing::run_program(args, folder, "", testing::Stdin::text, user);
    if (r.status == 126 || r.status == 127)
      GTEST_SKIP() << "user " << user << " cannot run the tool in " << folder;
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.output, row.console);
    EXPECT_EQ(r.errors, row.errors);
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(dir.read(std::string(row.folder) + "/o.pov"), row.output);
    EXPECT_EQ(files_in(folder), "a.pov b.pov o.pov");
  }
}

// -o naming standard output: refused while the console is there too; with
// -q the scene is written where standard output writes (appended where it
// appends).
TEST_F(OutputFileTest, OutputOnStandardOutput) {
  if (testing::windows_tool()) GTEST_SKIP() << "/dev/stdout is a POSIX name";
  const std::string refused = opened + "opening /dev/stdout..for outputFAILED!\n";
  const std::string mix = "scenetween: /dev/stdout: the output would mix with the console on "
                          "standard output\n";
  // Each script puts the tool's status on standard error.
  const std::string in_pipe = "{ \"$@\"; echo \"status $?\" >&2; } | cat";
  const std::string in_file = "\"$@\"; echo \"status $?\" >&2";
  const std::string appended =
      "echo first > log && { \"$@\" >> log; echo \"status $?\" >&2; } && cat log";
  const struct {
    const char* name;
    std::string script;  // its standard output is the test's
    std::vector<std::string> args;
    std::string output;
    std::string errors;
  } rows[] = {
      {"a pipe", in_pipe, {"-o", "/dev/stdout", "a.pov", "b.pov"}, refused, mix + "status 1\n"},
      {"a pipe, by its descriptor", in_pipe, {"-o", "/proc/self/fd/1", "a.pov", "b.pov"},
       opened + "opening /proc/self/fd/1..for outputFAILED!\n",
       "scenetween: /proc/self/fd/1: the output would mix with the console on standard "
       "output\nstatus 1\n"},
      {"a file", in_file, {"-o", "/dev/stdout", "a.pov", "b.pov"}, refused,
       "scenetween: /dev/stdout: the output would replace the file standard output is written "
       "to\nstatus 1\n"},
      {"-q, a file", in_file, {"-q", "-o", "/dev/stdout", "a.pov", "b.pov"}, merged,
       one_number + "status 0\n"},
      {"-q, a pipe", in_pipe, {"-q", "-o", "/dev/stdout", "a.pov", "b.pov"}, merged,
       one_number + "status 0\n"},
      {"-q, a file appended to", appended, {"-q", "-o", "/dev/stdout", "a.pov", "b.pov"},
       "first\n" + std::string(merged), one_number + "status 0\n"},
      {"-q, the same file by its name", appended, {"-q", "-o", "log", "a.pov", "b.pov"},
       "first\n" + std::string(merged), one_number + "status 0\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Outcome r = run_in_shell(row.script, row.args, dir.path());
    EXPECT_EQ(r.output, row.output);
    EXPECT_EQ(r.errors, row.errors);
    EXPECT_EQ(dir.read("o.pov"), earlier);
    std::filesystem::remove(dir.file("log"));
    expect_no_other_files();
  }
}

// A run of the tool, started without a terminal, whose console comes down
// a pipe as it is written.
class Started {
 public:
  Started(const std::vector<std::string>& args, const std::string& cwd) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      if (chdir(cwd.c_str()) != 0) _exit(127);
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 2);
      // The signals as a shell gives them to a job in the foreground, and
      // no core file from SIGQUIT.
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) signal(sig, SIG_DFL);
      rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      alarm(60);
      std::vector<std::string> command = testing::tool_command();
      command.insert(command.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (auto& a : command) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    console_ = out[0];
  }
  ~Started() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (console_ >= 0) close(console_);
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  // Reads the console until it holds line; false when it ends first.
  bool wait_for(const std::string& line) {
    char buf[4096];
    while (console_text_.find(line) == std::string::npos) {
      ssize_t n = read(console_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      console_text_.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }
  // Sends sig and waits for the end: the signal that ended the run, or 0
  // when it ended otherwise.
  int end_by(int sig) {
    kill(pid_, sig);
    int status = 0;
    waitpid(pid_, &status, 0);
    ended_ = true;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  const std::string& console() const { return console_text_; }

 private:
  pid_t pid_ = -1;
  int console_ = -1;
  bool ended_ = false;
  std::string console_text_;
};

// A run ended by a signal while it writes (here, while it waits on a named
// pipe that gives nothing) leaves the old output, and ends as the signal
// ends a process.
TEST_F(OutputFileTest, SignalKeepsTheOldOutput) {
  if (testing::windows_tool()) GTEST_SKIP() << "POSIX signals and named pipes";
  ASSERT_EQ(mkfifo(dir.file("start.fifo").c_str(), 0600), 0);
  // Held open for writing by the test, without a byte: the tool's open
  // returns at once and its read waits.
  int writer = open(dir.file("start.fifo").c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  static const struct {
    int sig;
    std::vector<std::string> args;
    const char* list;
  } rows[] = {
      {SIGTERM, {"-o", "o.pov", "start.fifo", "b.pov"}, nullptr},
      {SIGINT, {"-o", "o.pov", "start.fifo", "b.pov"}, nullptr},
      {SIGHUP, {"-o", "o.pov", "start.fifo", "b.pov"}, nullptr},
      {SIGQUIT, {"-o", "o.pov", "start.fifo", "b.pov"}, nullptr},
      {SIGTERM, {"list.txt"}, "start.fifo b.pov o.pov"},
      // a new output: none is left
      {SIGTERM, {"-o", "new.pov", "start.fifo", "b.pov"}, nullptr},
  };
  for (const auto& row : rows) {
    std::string name = std::string(strsignal(row.sig)) + (row.list ? ", list file " : ", ") +
                       row.args[row.list ? 0 : 1];
    SCOPED_TRACE(name);
    if (row.list) dir.write("list.txt", row.list);
    const std::string before = files_in(dir.path());
    Started run(row.args, dir.path());
    const std::string& out = row.list ? row.args[0] : row.args[1];
    ASSERT_TRUE(run.wait_for("opening " + std::string(row.list ? "o.pov" : out) +
                             "..for outputOk..\n"))
        << run.console();
    // The new file is there while the run goes on.
    EXPECT_NE(files_in(dir.path()), before);
    EXPECT_EQ(run.end_by(row.sig), row.sig);
    EXPECT_EQ(dir.read("o.pov"), earlier);
    EXPECT_EQ(mode_of(dir.file("o.pov")), 0640u);
    expect_no_other_files({"start.fifo"});
    std::filesystem::remove(dir.file("list.txt"));
  }
  close(writer);
}

}  // namespace
}  // namespace scenetween

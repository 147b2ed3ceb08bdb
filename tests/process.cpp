/*
 * Starts a child program with its standard streams tied to files in a private scratch folder,
 * waits for it, and hands back its exit status, peak memory and both outputs. Files rather than
 * pipes carry the data, so neither side can block on a full buffer. The tool's command line is
 * built from the environment on each call, and its name alone decides whether line ends are
 * converted.
 */
#include "tests/process.hpp"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace scenetween::testing {

TempDir::TempDir() {
  // mkdtemp overwrites the six X characters in place, so it needs a writable string and the
  // finished path is read from it afterwards.
  std::string tmpl = (std::filesystem::temp_directory_path() / "scenetween.XXXXXX").string();
  if (!mkdtemp(tmpl.data())) std::abort();
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have taken away the folder's write permission, which would stop its entries from
  // being removed. The error code keeps the destructor from throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& text) const {
  std::ofstream(file(name), std::ios::binary) << text;
}

std::string TempDir::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Outcome run_program(const std::vector<std::string>& command, const std::string& cwd,
                    const std::string& input, Stdin mode, int user) {
  TempDir io;
  io.write("stdin", input);
  std::string out_path = io.file("stdout");
  std::string err_path = io.file("stderr");
  std::string in_path = io.file("stdin");

  pid_t pid = fork();
  if (pid == 0) {
    setsid();  // no controlling terminal from here on
    if (chdir(cwd.c_str()) != 0) _exit(127);
    // Opened before the user switch below: mkdtemp makes the folder for its owner alone, so
    // another user could not reach these files.
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(err, 2);
    close(out);
    close(err);
    if (mode == Stdin::closed) {
      close(0);
    } else {
      int in = open(in_path.c_str(), O_RDONLY);
      dup2(in, 0);
      close(in);
    }
    // The user id goes last, since giving up root first would make the two group calls fail.
    if (user >= 0 && (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0))
      _exit(126);
    // The timer survives execvp. Its signal ends the program abnormally, so status stays -1.
    alarm(60);
    std::vector<std::string> copy = command;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  Outcome r;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  r.max_rss_kb = usage.ru_maxrss;
  r.output = io.read("stdout");
  r.errors = io.read("stderr");
  return r;
}

std::vector<std::string> tool_command() {
  // Each a whole path: a clone's folder may have spaces in its name.
  const char* tool = std::getenv("SCENETWEEN_TOOL");
  const char* runner = std::getenv("SCENETWEEN_RUNNER");
  std::vector<std::string> command;
  if (runner && *runner) command.push_back(std::filesystem::absolute(runner).string());
  // Made absolute because the child changes folder before execvp, where a relative path would no
  // longer resolve.
  command.push_back(tool && *tool ? std::filesystem::absolute(tool).string() : SCENETWEEN_BIN);
  return command;
}

bool windows_tool() {
  std::string last = tool_command().back();
  return last.size() >= 4 && last.compare(last.size() - 4, 4, ".exe") == 0;
}

bool utf8_locale() {
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(var);
    // The first variable that is set and not empty decides: LC_ALL=C gives false even with
    // LANG=en_US.UTF-8.
    if (v && *v) {
      std::string s = v;
      for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return s.find("utf-8") != s.npos || s.find("utf8") != s.npos;
    }
  }
  return false;
}

std::string tool_lines(const std::string& text) {
  if (!windows_tool()) return text;
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

Outcome run_tool(const std::vector<std::string>& args, const std::string& cwd,
             const std::string& input, Stdin mode, int user) {
  std::vector<std::string> command = tool_command();
  command.insert(command.end(), args.begin(), args.end());
  Outcome r = run_program(command, cwd, input, mode, user);
  if (windows_tool()) {  // the console in text mode: CR LF line ends
    for (std::string* text : {&r.output, &r.errors}) {
      std::string lf;
      // Drops a CR only right before an LF, so "a\r\r\n" becomes "a\r\n" and a lone CR stays.
      for (std::size_t i = 0; i < text->size(); ++i)
        if (!((*text)[i] == '\r' && i + 1 < text->size() && (*text)[i + 1] == '\n'))
          lf += (*text)[i];
      *text = lf;
    }
  }
  return r;
}

}  // namespace scenetween::testing

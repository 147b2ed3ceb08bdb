// Runs the built tool as a user would, but without a controlling
// terminal, so its key wait ends at once.
#pragma once

#include <string>
#include <vector>

namespace scenetween::testing {

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& text) const;
  std::string read(const std::string& name) const;

 private:
  std::string path_;
};

struct Outcome {
  int status = -1;     // exit status, or -1 if it did not exit normally
  std::string output;  // standard output
  std::string errors;  // standard error
  long max_rss_kb = 0;  // the most memory it held, in KiB (at least the test's own)
};

enum class Stdin { text, closed };

// Runs command (its first word looked up in PATH) in folder cwd, in a new
// session, standard input fed from input (or closed). A run that hangs is
// killed after a minute.
// With user >= 0 the command runs as that user id (and group id), which
// needs root.
Outcome run_program(const std::vector<std::string>& command, const std::string& cwd,
                    const std::string& input = "", Stdin mode = Stdin::text,
                    int user = -1);

// The tool under test: the built binary, or the one whose path
// SCENETWEEN_TOOL holds, started by the program whose path
// SCENETWEEN_RUNNER holds if it is set: for the Windows build
// build-win/scenetween.exe and /usr/lib/wine/wine64.
std::vector<std::string> tool_command();
// True when the tool under test is a Windows executable.
bool windows_tool();
// True when the locale the tool inherits uses UTF-8: Wine names Linux
// files in the locale's character set.
bool utf8_locale();
// Text with the line ends the tool writes to its output file: the text
// itself, or with each line feed as CR LF on Windows.
std::string tool_lines(const std::string& text);

// Runs the tool under test with args, as run_program does. Its console
// output is returned with plain line feeds on every platform.
Outcome run_tool(const std::vector<std::string>& args, const std::string& cwd,
             const std::string& input = "", Stdin mode = Stdin::text, int user = -1);

}  // namespace scenetween::testing

// End-to-end: --help, -h and --version, and files of those names.
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/version.hpp"
#include "tests/process.hpp"

namespace scenetween {
namespace {

using testing::Outcome;
using testing::Stdin;
using testing::TempDir;

TEST(OptionRunTest, HelpAndVersionPrintAndEndWithStatusZero) {
  TempDir dir;
  Outcome help = testing::run_tool({"--help"}, dir.path(), "", Stdin::closed);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.output.rfind("Usage: scenetween [OPTIONS] START END\n"
                              "  or:  scenetween [LISTFILE]\n",
                              0),
            0u)
      << help.output;
  for (const char* part :
       {"start scene", "end scene", "output scene", "Enter FileName 1.>", "Enter FileName 2.>",
        "Enter Output FileName>", "-o, --output=FILE", "--at=T0,T1", "--ease=SHAPE",
        "--clock=NAME", "-q, --quiet", "-v, --verbose", "Exit status: 0", "scenetween_clock"})
    EXPECT_NE(help.output.find(part), std::string::npos) << part << "\n" << help.output;
  // The manual page is no help on Windows.
  bool windows = testing::windows_tool();
  EXPECT_EQ(help.output.find("man scenetween") != std::string::npos, !windows) << help.output;
  EXPECT_EQ(help.output.find("README.txt") != std::string::npos, windows) << help.output;
  EXPECT_EQ(help.errors, "");

  Outcome h = testing::run_tool({"-h"}, dir.path(), "", Stdin::closed);
  EXPECT_EQ(h.status, 0);
  EXPECT_EQ(h.output, help.output);

  // Also before a list file: the option is the first argument.
  Outcome v = testing::run_tool({"--version", "list.txt"}, dir.path(), "", Stdin::closed);
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.output, std::string("scenetween ") + version + "\n");
}

// Text that cannot be written is a failure, with its reason.
TEST(OptionRunTest, HelpAndVersionThatCannotBeWritten) {
  TempDir dir;
  static const struct {
    const char* redirect;
    const char* reason;
  } rows[] = {
      {"> /dev/full", "No space left on device"},
      {">&-", "Bad file descriptor"},
  };
  for (const auto& row : rows) {
    if (std::string(row.redirect) == "> /dev/full" && access("/dev/full", W_OK) != 0) continue;
    for (const char* option : {"--help", "--version"}) {
      std::vector<std::string> command = {"sh", "-c",
                                          std::string("\"$@\" ") + row.redirect, "sh"};
      for (const std::string& w : testing::tool_command()) command.push_back(w);
      command.push_back(option);
      Outcome r = testing::run_program(command, dir.path());
      EXPECT_EQ(r.status, 1) << option << " " << row.redirect;
      if (testing::windows_tool()) continue;  // the C library's own words
      EXPECT_EQ(r.errors, std::string("scenetween: standard output: ") + row.reason + "\n")
          << option << " " << row.redirect;
    }
  }
}

// A first argument that begins with '-' and names no file is the
// command-line form (a wrong one ends with status 2); a file of any name
// is the list file, as is an argument that does not begin with '-'.
TEST(OptionRunTest, AFileOfAnyNameIsTheListFile) {
  static const struct {
    std::vector<std::string> args;
    const char* file;     // made holding the three names, or none
    int status;
    const char* console;  // how the console text begins
  } cases[] = {
      {{"--help"}, "--help", 1, "opening --help..\nOk..\nopening a.pov..Ok..\n"},
      {{"-h"}, "-h", 1, "opening -h..\nOk..\nopening a.pov..Ok..\n"},
      {{"--version"}, "--version", 1, "opening --version..\nOk..\nopening a.pov..Ok..\n"},
      {{"-o"}, "-o", 1, "opening -o..\nOk..\nopening a.pov..Ok..\n"},
      {{"-"}, "-", 1, "opening -..\nOk..\nopening a.pov..Ok..\n"},
      {{"list.txt", "--version"}, "list.txt", 1,
       "opening list.txt..\nOk..\nopening a.pov..Ok..\n"},
      {{"missing.txt", "-o", "o.pov"}, nullptr, 1,
       "opening missing.txt..\nFAILED!\nEnter FileName 1.> "},
      {{"--Help"}, nullptr, 2, ""},
      {{"--versions"}, nullptr, 2, ""},
      {{"-V"}, nullptr, 2, ""},
      {{"-help"}, nullptr, 0, "Usage: "},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("a.pov", "x 1\n");
    dir.write("b.pov", "x 2\n");
    if (c.file) dir.write(c.file, "a.pov b.pov o.pov\n");
    Outcome r = testing::run_tool(c.args, dir.path(), "", Stdin::closed);
    EXPECT_EQ(r.status, c.status) << c.args[0];
    EXPECT_EQ(r.output.rfind(c.console, 0), 0u) << c.args[0] << "\n" << r.output;
    if (c.file) {
      EXPECT_EQ(dir.read("o.pov"), testing::tool_lines("x (1.000000+(2.000000-1.000000)*clock) \n"))
          << c.args[0];
    }
  }
}

}  // namespace
}  // namespace scenetween

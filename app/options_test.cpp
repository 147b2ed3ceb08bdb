// End-to-end: --help, -h and --version, and files of those names.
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
  EXPECT_EQ(help.output.rfind("Usage: scenetween [LISTFILE]\n", 0), 0u) << help.output;
  for (const char* part : {"start scene", "end scene", "output scene", "Enter FileName 1.>",
                           "Enter FileName 2.>", "Enter Output FileName>", "man scenetween"})
    EXPECT_NE(help.output.find(part), std::string::npos) << part << "\n" << help.output;

  Outcome h = testing::run_tool({"-h"}, dir.path(), "", Stdin::closed);
  EXPECT_EQ(h.status, 0);
  EXPECT_EQ(h.output, help.output);

  // Also before a list file: the option is the first argument.
  Outcome v = testing::run_tool({"--version", "list.txt"}, dir.path(), "", Stdin::closed);
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.output, std::string("scenetween ") + version + "\n");
}

// A file of an option's name is the list file, as is any other first
// argument; so is an option that is not the first argument or not one of
// the three.
TEST(OptionRunTest, OtherwiseTheFirstArgumentIsTheListFile) {
  static const struct {
    std::vector<std::string> args;
    const char* file;     // made holding the three names, or none
    const char* console;  // how the console text begins
  } cases[] = {
      {{"--help"}, "--help", "opening --help..\nOk..\nopening a.pov..Ok..\n"},
      {{"-h"}, "-h", "opening -h..\nOk..\nopening a.pov..Ok..\n"},
      {{"--version"}, "--version", "opening --version..\nOk..\nopening a.pov..Ok..\n"},
      {{"list.txt", "--version"}, "list.txt", "opening list.txt..\nOk..\nopening a.pov..Ok..\n"},
      {{"--Help"}, nullptr, "opening --Help..\nFAILED!\nEnter FileName 1.> "},
      {{"-help"}, nullptr, "opening -help..\nFAILED!\nEnter FileName 1.> "},
      {{"--versions"}, nullptr, "opening --versions..\nFAILED!\nEnter FileName 1.> "},
      {{"-V"}, nullptr, "opening -V..\nFAILED!\nEnter FileName 1.> "},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("a.pov", "x 1\n");
    dir.write("b.pov", "x 2\n");
    if (c.file) dir.write(c.file, "a.pov b.pov o.pov\n");
    Outcome r = testing::run_tool(c.args, dir.path(), "", Stdin::closed);
    EXPECT_EQ(r.status, 1) << c.args[0];
    EXPECT_EQ(r.output.rfind(c.console, 0), 0u) << c.args[0] << "\n" << r.output;
    if (c.file) {
      EXPECT_EQ(dir.read("o.pov"), testing::tool_lines("x (1.000000+(2.000000-1.000000)*clock) \n"))
          << c.args[0];
    }
  }
}

}  // namespace
}  // namespace scenetween

// End-to-end: file names beyond ASCII, from the command line, a list file
// and piped answers. On POSIX names are bytes and UTF-8 names simply work;
// the Windows build must read them as UTF-8 and open them by wide names.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/process.hpp"

namespace scenetween {
namespace {

using testing::Outcome;
using testing::TempDir;

const char* const start_scene = "sphere { <0, 1, 2>, 0.5 }\n";
const char* const end_scene = "sphere { <0, 1, 3>, 0.5 }\n";
const char* const merged = "sphere{<0,1, (2.000000+(3.000000-2.000000)*clock) >,0.5}\n";
const char* const morphed = "2.000000 -> 3.000000 ..\nDone..\n";
const char* const prompts = "Enter FileName 1.> Enter FileName 2.> Enter Output FileName> ";

class NamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testing::windows_tool() && !testing::utf8_locale())
      GTEST_SKIP() << "Wine maps Windows names to Linux file names in the locale's character "
                      "set; run with a UTF-8 locale (LANG=C.UTF-8)";
    for (const char* name : {"始.pov", "é.pov", "δ.pov"}) dir.write(name, start_scene);
    for (const char* name : {"終.pov", "b.pov"}) dir.write(name, end_scene);
    std::filesystem::create_directory(dir.file("場面"));
  }
  struct Row {
    const char* name;
    const char* list_name;  // the list file on the command line, or none
    std::string list;       // its bytes; empty: it does not exist
    std::string input;      // piped answers
    std::string console;
    const char* output;  // the file that must hold the merged scene, or none
  };
  void check(const Row& c) {
    std::filesystem::remove(dir.file(c.output ? c.output : "none"));
    if (!c.list.empty()) dir.write(c.list_name, c.list);
    Outcome r = c.list_name ? testing::run_tool({c.list_name}, dir.path(), c.input)
                            : testing::run_tool({}, dir.path(), c.input);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.output, c.console) << c.name;
    if (c.output) {
      EXPECT_EQ(dir.read(c.output), testing::tool_lines(merged)) << c.name;
    }
    // The tool never changes what it only reads.
    if (!c.list.empty()) {
      EXPECT_EQ(dir.read(c.list_name), c.list) << c.name;
    }
    for (const char* name : {"始.pov", "é.pov", "δ.pov"})
      EXPECT_EQ(dir.read(name), start_scene) << c.name << ": " << name;
    for (const char* name : {"終.pov", "b.pov"})
      EXPECT_EQ(dir.read(name), end_scene) << c.name << ": " << name;
  }
  TempDir dir;
};

TEST_F(NamesTest, Utf8Names) {
  const std::string list_ok = "\nOk..\n";
  static const Row rows[] = {
      {"list file named in CJK", "場面.txt", "始.pov 終.pov 出.pov\n", "",
       "opening 場面.txt.." + list_ok +
           "opening 始.pov..Ok..\nopening 終.pov..Ok..\nopening 出.pov..for outputOk..\n" +
           morphed,
       "出.pov"},
      {"Latin accents", "list.txt", "é.pov b.pov ö.pov\r\n", "",
       "opening list.txt.." + list_ok +
           "opening é.pov..Ok..\nopening b.pov..Ok..\nopening ö.pov..for outputOk..\n" +
           morphed,
       "ö.pov"},
      {"Greek", "list.txt", "δ.pov b.pov ω.pov\n", "",
       "opening list.txt.." + list_ok +
           "opening δ.pov..Ok..\nopening b.pov..Ok..\nopening ω.pov..for outputOk..\n" +
           morphed,
       "ω.pov"},
      {"piped answers", nullptr, "", "é.pov\r\n終.pov\nδ 出.pov\n",
       prompts +
           std::string("opening é.pov..Ok..\nopening 終.pov..Ok..\n"
                       "opening δ 出.pov..for outputOk..\n") +
           morphed,
       "δ 出.pov"},
      // The same-file and directory checks see these names too.
      {"output names an input", "list.txt", "始.pov 終.pov 始.pov\n", "",
       "opening list.txt.." + list_ok +
           "opening 始.pov..Ok..\nopening 終.pov..Ok..\nopening 始.pov..for outputFAILED!\n",
       nullptr},
      {"input is a directory", "list.txt", "場面 終.pov 出.pov\n", "",
       "opening list.txt.." + list_ok + "opening 場面..FAILED!\n", nullptr},
      {"missing list file", "無.txt", "", "é.pov\nb.pov\n\n",
       "opening 無.txt..\nFAILED!\n" + std::string(prompts) +
           "opening é.pov..Ok..\nopening b.pov..Ok..\n" + morphed,
       nullptr},
  };
  for (const Row& c : rows) check(c);
}

TEST_F(NamesTest, AnsiCodePageNames) {
  if (!testing::windows_tool()) GTEST_SKIP() << "names are bytes on POSIX: byte E9 is not é";
  // Byte E9 is é and F6 is ö in code page 1252, Wine's ANSI code page in the
  // C and English locales; an older list file holds its names that way.
  static const Row rows[] = {
      {"list file", "list.txt", "\xe9.pov b.pov \xf6.pov\r\n", "",
       "opening list.txt..\nOk..\n"
       "opening é.pov..Ok..\nopening b.pov..Ok..\nopening ö.pov..for outputOk..\n" +
           std::string(morphed),
       "ö.pov"},
      {"piped answers", nullptr, "", "\xe9.pov\nb.pov\n\xf6.pov\n",
       prompts +
           std::string("opening é.pov..Ok..\nopening b.pov..Ok..\n"
                       "opening ö.pov..for outputOk..\n") +
           morphed,
       "ö.pov"},
  };
  for (const Row& c : rows) check(c);
}

}  // namespace
}  // namespace scenetween

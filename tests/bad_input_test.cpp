// Broken and hostile inputs, end to end: each row gives the console text
// expected, and the inputs must be byte for byte what they were.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/process.hpp"

namespace scenetween {
namespace {

using testing::Outcome;
using testing::Stdin;
using testing::TempDir;

// FNV-1a of a file's bytes, read in pieces so that big inputs stay cheap.
std::uint64_t checksum(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::uint64_t h = 1469598103934665603ull;
  char buf[1 << 16];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i)
      h = (h ^ static_cast<unsigned char>(buf[i])) * 1099511628211ull;
  }
  return h;
}

// A run with a list file of that text (none where it is empty) and those
// answers to the prompts.
Outcome run_listed(TempDir& dir, const std::string& list, const std::string& answers) {
  std::vector<std::string> args;
  if (!list.empty()) {
    dir.write("list.txt", list);
    args.push_back("list.txt");
  }
  return testing::run_tool(args, dir.path(), answers);
}

std::string random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

std::string warnings(std::size_t from, std::size_t count, int code) {
  std::string s;
  for (std::size_t i = 0; i < count; ++i)
    s += "Parse Warning: NULL found @ " + std::to_string(from + i) + "=" +
         std::to_string(code) + "\n";
  return s;
}

const std::string opened = "opening list.txt..\nOk..\nopening a.pov..Ok..\n"
                           "opening b.pov..Ok..\nopening o.pov..for outputOk..\n";
const std::string counts_differ = "Different number of tokens in (next significant) line...\n";

// What a row expects after the opening reports; unchecked when empty.
struct Expected {
  std::string console;
  std::string output;  // o.pov; where not checked whole, what it begins with
  bool checked = true;
};

// A row writes a.pov and b.pov and says what to expect. The big texts are
// made only when the row runs.
struct Row {
  const char* name;
  std::function<Expected(const TempDir&)> make;
};

Expected pair(const TempDir& d, const std::string& a, const std::string& b, Expected e) {
  d.write("a.pov", a);
  d.write("b.pov", b);
  return e;
}

const std::string x1 = "x 1\n";

const Row input_rows[] = {
    {"RandomBinary",
     [](const TempDir& d) {
       return pair(d, random_bytes(1 << 20, 1), random_bytes(1 << 20, 2), {"", "", false});
     }},
    // Random bytes but those text mode reads otherwise (NUL, CR, 0x1A), the
    // same in both scenes for their first half: those lines are copied as
    // they stand, up to the line where the scenes part (or inside the first
    // branch of a switch that takes in that line).
    {"RandomBinaryHalfEqual",
     [](const TempDir& d) {
       auto plain = [](std::string t) {
         for (char& c : t)
           if (c == '\0' || c == '\r' || c == '\x1a') c = 'x';
         return t;
       };
       std::string same = plain(random_bytes(1 << 19, 3));
       std::string equal_lines = same.substr(0, same.rfind('\n') + 1);
       return pair(d, same + plain(random_bytes(1 << 19, 4)), same + plain(random_bytes(1 << 19, 5)),
                   {"", equal_lines, false});
     }},
    {"OnlyNul",
     [](const TempDir& d) {
       return pair(d, std::string(1 << 20, '\0'), x1,
                   {counts_differ + "  has 0 tokens..\n x 1\n has 2 tokens..\n",
                    "#if (clock >= 0.5)\nx 1\n#end\n"});
     }},
    {"OnlyCarriageReturns",
     [](const TempDir& d) {
       std::string crs(10000, '\r');
       return pair(d, crs, x1,
                   {warnings(0, 10000, 13) + counts_differ + " " + crs +
                        " has 1 tokens..\n x 1\n has 2 tokens..\n",
                    "#if (clock < 0.5)\n" + crs + "\n#else\nx 1\n#end\n"});
     }},
    {"OnlyEndOfFileBytes",
     [](const TempDir& d) {
       return pair(d, x1, std::string(1 << 20, '\x1a'),
                   {counts_differ + " x 1\n has 2 tokens..\n  has 0 tokens..\n",
                    "#if (clock < 0.5)\nx 1\n#end\n"});
     }},
    {"LineOf200MB",
     [](const TempDir& d) {
       std::string line(200u << 20, 'a');
       return pair(d, line + " 1\n", line + " 2\n",
                   {"1.000000 -> 2.000000 ..\n",
                    line + " (1.000000+(2.000000-1.000000)*clock) \n"});
     }},
    {"HundredThousandTokens",
     [](const TempDir& d) {
       std::string a, b;
       for (int i = 0; i < 100000; ++i) {
         a += std::to_string(i) + " ";
         b += std::to_string(i == 99998 ? 5 : i) + " ";
       }
       std::string out = a.substr(0, a.find(" 99998 ") + 1);
       out += "(99998.000000+(5.000000-99998.000000)*clock) 99999\n";
       return pair(d, a + "\n", b + "\n", {"99998.000000 -> 5.000000 ..\n", out});
     }},
    {"WhiteSpaceOf10MB",
     [](const TempDir& d) {
       std::string line = "x";
       line.append(10u << 20, ' ').append("1\n");
       return pair(d, line, "x 2\n",
                   {"1.000000 -> 2.000000 ..\n", "x (1.000000+(2.000000-1.000000)*clock) \n"});
     }},
    {"HighBytes",  // bytes 0x80-0xFF: not UTF-8, and each one warned about
     [](const TempDir& d) {
       std::string high, warned;
       for (int c = 0x80; c <= 0xFF; ++c) {
         high += static_cast<char>(c);
         warned += warnings(c - 0x80 + 5, 1, c - 256);
       }
       return pair(d, "name " + high + " 1\n", "name " + high + " 2\n",
                   {warned + warned + "1.000000 -> 2.000000 ..\n",
                    "name " + high + " (1.000000+(2.000000-1.000000)*clock) \n"});
     }},
    {"StartMuchLonger",
     [](const TempDir& d) {
       std::string tail, switched;
       for (int i = 0; i < 100000; ++i) tail += "y 2\n";
       for (int i = 0; i < 100000; ++i) switched += "#if (clock < 0.5)\ny 2\n#end\n";
       return pair(d, x1 + tail, x1,
                   {counts_differ + " y 2\n has 2 tokens..\n  has 0 tokens..\n", x1 + switched});
     }},
    {"EndMuchLonger",
     [](const TempDir& d) {
       std::string tail, switched;
       for (int i = 0; i < 100000; ++i) tail += "y 2\n";
       for (int i = 0; i < 100000; ++i) switched += "#if (clock >= 0.5)\ny 2\n#end\n";
       return pair(d, x1, x1 + tail,
                   {counts_differ + "  has 0 tokens..\n y 2\n has 2 tokens..\n", x1 + switched});
     }},
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class BadInput : public ::testing::TestWithParam<Row> {};

TEST_P(BadInput, ReportedAndInputsKept) {
  TempDir dir;
  const Expected row = GetParam().make(dir);
  dir.write("list.txt", "a.pov b.pov o.pov\n");
  const std::uint64_t a = checksum(dir.file("a.pov")), b = checksum(dir.file("b.pov"));

  Outcome r = testing::run_tool({"list.txt"}, dir.path());
  EXPECT_EQ(r.status, 1);
  ASSERT_EQ(r.output.substr(0, opened.size()), opened);
  ASSERT_GE(r.output.size(), opened.size() + 7);
  EXPECT_EQ(r.output.substr(r.output.size() - 7), "Done..\n");
  if (row.checked) {
    EXPECT_TRUE(r.output == opened + row.console + "Done..\n") << r.output.substr(0, 2000);
    EXPECT_TRUE(dir.read("o.pov") == testing::tool_lines(row.output));
  }
  if (!row.checked && !row.output.empty()) {
    std::string out = dir.read("o.pov");
    const std::string start = testing::tool_lines(row.output);
    // A switch may begin within the equal lines, where both scenes were
    // last free: its first branch holds the rest of them.
    const std::string switch_if = testing::tool_lines("#if (clock < 0.5)\n");
    if (std::size_t at = out.find(switch_if); at < start.size()) out.erase(at, switch_if.size());
    EXPECT_TRUE(out.compare(0, start.size(), start) == 0) << "the equal lines are not copied";
  }
  EXPECT_EQ(checksum(dir.file("a.pov")), a);
  EXPECT_EQ(checksum(dir.file("b.pov")), b);
}

INSTANTIATE_TEST_SUITE_P(Inputs, BadInput, ::testing::ValuesIn(input_rows),
                         [](const auto& info) { return std::string(info.param.name); });

// An input that opens but cannot be read is no empty scene: the run stops
// at the read that failed and says so; the output stays as it was before
// the run. /proc/self/mem fails with EIO
// at its first page, which is never mapped.
TEST(ReadErrors, ReportedAndOutputKept) {
  if (testing::windows_tool()) GTEST_SKIP() << "a Linux file";
  const char* const mem = "/proc/self/mem";
  {
    std::ifstream probe(mem, std::ios::binary);
    char c;
    if (!probe || probe.read(&c, 1)) GTEST_SKIP() << mem << " does not fail to read here";
  }
  TempDir dir;
  dir.write("a.pov", "x 1\n");
  const std::string reading = "reading /proc/self/mem..FAILED!\n";
  static const struct {
    std::string list, answers, console;
  } rows[] = {
      {"a.pov /proc/self/mem o.pov", "",
       "opening list.txt..\nOk..\nopening a.pov..Ok..\nopening /proc/self/mem..Ok..\n"
       "opening o.pov..for outputOk..\n" + reading + "Done..\n"},
      {"/proc/self/mem a.pov o.pov", "",
       "opening list.txt..\nOk..\nopening /proc/self/mem..Ok..\nopening a.pov..Ok..\n"
       "opening o.pov..for outputOk..\n" + reading + "Done..\n"},
      {"/proc/self/mem /proc/self/mem o.pov", "",
       "opening list.txt..\nOk..\nopening /proc/self/mem..Ok..\nopening /proc/self/mem..Ok..\n"
       "opening o.pov..for outputOk..\n" + reading + reading + "Done..\n"},
      // no output: only the report
      {"", "a.pov\n/proc/self/mem\n\n",
       "Enter FileName 1.> Enter FileName 2.> Enter Output FileName> "
       "opening a.pov..Ok..\nopening /proc/self/mem..Ok..\n" + reading + "Done..\n"},
  };
  for (const auto& row : rows) {
    dir.write("o.pov", "an earlier output\n");
    Outcome r = run_listed(dir, row.list, row.answers);
    EXPECT_EQ(r.status, 1) << row.list;
    EXPECT_EQ(r.output, row.console) << row.list;
    // The reason, on standard error
    EXPECT_NE(r.errors.find("scenetween: /proc/self/mem: Input/output error\n"),
              std::string::npos)
        << row.list << "\n" << r.errors;
    EXPECT_EQ(dir.read("o.pov"), "an earlier output\n") << row.list;
  }
  EXPECT_EQ(dir.read("a.pov"), "x 1\n");
}

// The longest name the tool under test reads: PATH_MAX on Linux; on
// Windows 32,767 UTF-16 units, as UTF-8 up to three bytes each.
std::size_t name_max() { return testing::windows_tool() ? 3 * 32767 : 4096; }

// Names: in a list file or typed at the prompts.
TEST(BadNames, ListFilesAndAnswers) {
  TempDir dir;
  dir.write("a.pov", "x 1\n");
  dir.write("b.pov", "x 2\n");
  const std::string prompts =
      "Enter FileName 1.> Enter FileName 2.> Enter Output FileName> ";
  const std::string long_name(4000, 'n');
  const std::string longest_name(name_max(), 'n');
  const std::string too_long(name_max() + 5000, 'q');
  const std::string opened_ab =
      "opening a.pov..Ok..\nopening b.pov..Ok..\n1.000000 -> 2.000000 ..\nDone..\n";
  static const struct {
    const char* name;
    std::string list;  // the list file, if any
    std::string answers;
    std::string console;
  } rows[] = {
      // A 0x1A ends the list after one name: the prompts take over.
      {"binary list", std::string("\x00\x01\xff\xfe a.pov\x1a b.pov o.pov", 24), "a.pov\nb.pov\n\n",
       "opening list.txt..\nFAILED!\n" + prompts +
           "opening a.pov..Ok..\nopening b.pov..Ok..\n1.000000 -> 2.000000 ..\nDone..\n"},
      {"long input name", long_name + " b.pov o.pov", "",
       "opening list.txt..\nOk..\nopening " + long_name + "..FAILED!\n"},
      {"long output name", "a.pov b.pov " + long_name, "",
       "opening list.txt..\nOk..\nopening a.pov..Ok..\nopening b.pov..Ok..\nopening " +
           long_name + "..for outputFAILED!\n"},
      // A name no system opens is not read whole: a list word is refused,
      // an answer is cut at the longest name and fails to open.
      {"list word of the longest name", longest_name + " b.pov o.pov", "",
       "opening list.txt..\nOk..\nopening " + longest_name + "..FAILED!\n"},
      {"list word longer than any name", too_long + " b.pov o.pov", "a.pov\nb.pov\n\n",
       "opening list.txt..\nFAILED!\n" + prompts + opened_ab},
      {"long answer", "", too_long + "\nb.pov\n\n",
       prompts + "opening " + too_long.substr(0, name_max()) + "..FAILED!\n"},
      // the CR that a line end takes off is no line end once cut there
      {"long answer cut after a CR", "", std::string(name_max() - 1, 'q') + "\rzz\nb.pov\n\n",
       prompts + "opening " + std::string(name_max() - 1, 'q') + "\r..FAILED!\n"},
  };
  for (const auto& row : rows) {
    Outcome r = run_listed(dir, row.list, row.answers);
    EXPECT_EQ(r.status, 1) << row.name;
    EXPECT_TRUE(r.output == row.console) << row.name << ": " << r.output.substr(0, 300);
  }
  EXPECT_EQ(dir.read("a.pov"), "x 1\n");
  EXPECT_EQ(dir.read("b.pov"), "x 2\n");
}

// However long a list file's first word, the tool holds little of it.
TEST(BadNames, LongListWordInFlatMemory) {
  if (testing::windows_tool()) GTEST_SKIP() << "the memory of Wine's processes";
  TempDir dir;
  dir.write("a.pov", "x 1\n");
  dir.write("b.pov", "x 2\n");
  {
    std::ofstream list(dir.file("list.txt"), std::ios::binary);
    const std::string block(1 << 20, 'w');
    for (int i = 0; i < 256; ++i) list << block;
    list << " b.pov o.pov\n";
  }
  Outcome r = testing::run_tool({"list.txt"}, dir.path(), "a.pov\nb.pov\n\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "opening list.txt..\nFAILED!\n"
                      "Enter FileName 1.> Enter FileName 2.> Enter Output FileName> "
                      "opening a.pov..Ok..\nopening b.pov..Ok..\n1.000000 -> 2.000000 ..\n"
                      "Done..\n");
  // A word of 256 MiB, read whole, would take more than that.
  EXPECT_LT(r.max_rss_kb, 64 * 1024);
}

TEST(BadNames, UnreadableInput) {
  if (testing::windows_tool()) GTEST_SKIP() << "POSIX permissions";
  TempDir dir;
  dir.write("a.pov", "x 1\n");
  dir.write("locked.pov", "x 2\n");
  dir.write("list.txt", "a.pov locked.pov o.pov\n");
  chmod(dir.file("locked.pov").c_str(), 0);
  // Root reads anything: run as an unprivileged user then, from a copy of
  // the tool in this folder, as the build folder may be closed to that user.
  int user = -1;
  std::vector<std::string> command = testing::tool_command();
  if (geteuid() == 0) {
    user = 65534;
    chmod(dir.path().c_str(), 0777);
    std::filesystem::copy_file(command[0], dir.file("scenetween"));
    chmod(dir.file("scenetween").c_str(), 0755);
    command[0] = dir.file("scenetween");
  }
  command.push_back("list.txt");
  Outcome r = testing::run_program(command, dir.path(), "", Stdin::text, user);
  // The tool never ends with these: the user could not get to it.
  if (r.status == 126 || r.status == 127)
    GTEST_SKIP() << "user " << user << " cannot run the tool in " << dir.path();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output,
            "opening list.txt..\nOk..\nopening a.pov..Ok..\nopening locked.pov..FAILED!\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("o.pov")));
  chmod(dir.file("locked.pov").c_str(), 0600);
  EXPECT_EQ(dir.read("locked.pov"), "x 2\n");
}

}  // namespace
}  // namespace scenetween

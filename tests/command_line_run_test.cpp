// End-to-end: the command-line form, scenetween [OPTIONS] [-o OUTPUT] START
// END: its exit statuses, console and notes, and its output, which without
// options is the list-file form's byte for byte.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/process.hpp"

namespace scenetween {
namespace {

using testing::Outcome;
using testing::Stdin;
using testing::TempDir;

const char* const start_scene = "sphere { <0, 1, 2>, 0.5 }\n";
const char* const end_scene = "sphere { <0, 1, 3>, 0.5 }\n";
const char* const merged = "sphere{<0,1, (2.000000+(3.000000-2.000000)*clock) >,0.5}\n";
const std::string opened = "opening a.pov..Ok..\nopening b.pov..Ok..\n";
const std::string one_number =
    "scenetween: 1 number interpolated, 0 lines switch at clock 0.5, 0 lines kept from the start "
    "scene\n";
const std::string try_help = "\nTry 'scenetween --help'.\n";

// /proc/self/mem opens and fails to read (EIO at its first page).
bool proc_mem_fails() {
  std::ifstream probe("/proc/self/mem", std::ios::binary);
  char c;
  return probe && !probe.read(&c, 1);
}

class CommandLineRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("a.pov", start_scene);
    dir.write("b.pov", end_scene);
    dir.write("-a.pov", start_scene);
    dir.write("x.pov", "x 1\n");
    std::filesystem::create_directory(dir.file("folder"));
  }
  TempDir dir;
};

TEST_F(CommandLineRunTest, StatusConsoleAndNotes) {
  const std::string wrote = "opening o.pov..for outputOk..\n2.000000 -> 3.000000 ..\nDone..\n";
  static const struct {
    std::vector<std::string> args;
    int status;
    std::string console;
    std::string errors;
    const char* output;  // what o.pov holds; null: it is not there
    bool posix = false;  // names only POSIX has
  } rows[] = {
      {{"-o", "o.pov", "a.pov", "b.pov"}, 0, opened + wrote, one_number, merged},
      {{"-q", "a.pov", "-o", "o.pov", "b.pov"}, 0, "", one_number, merged},
      {{"--out=o.pov", "a.pov", "b.pov"}, 0, opened + wrote, one_number, merged},
      // two names are this form, with no option or with options after them
      {{"a.pov", "b.pov", "-o", "o.pov"}, 0, opened + wrote, one_number, merged},
      {{"a.pov", "b.pov"}, 0, opened + "2.000000 -> 3.000000 ..\nDone..\n", one_number, nullptr},
      {{"-qoo.pov", "a.pov", "b.pov"}, 0, "", one_number, merged},
      {{"-o", "o.pov", "--", "-a.pov", "b.pov"}, 0,
       "opening -a.pov..Ok..\nopening b.pov..Ok..\n" + wrote,
       one_number, merged},
      // no output: the scenes are compared
      {{"--quiet", "a.pov", "b.pov"}, 0, "", one_number, nullptr},
      // a note for each line that glides
      {{"-v", "-o", "o.pov", "a.pov", "b.pov"}, 0, opened + wrote,
       "scenetween: a.pov:1: b.pov:1: 1 number glides\n" + one_number, merged},
      {{"-qv", "a.pov", "b.pov"}, 0, "", "scenetween: a.pov:1: b.pov:1: 1 number glides\n" +
       one_number, nullptr},
      {{"-", "a.pov"}, 1, "opening -..FAILED!\n", "scenetween: -: No such file or directory\n",
       nullptr},
      // a token-count mismatch is no failure
      {{"-o", "o.pov", "a.pov", "x.pov"}, 0, "", "", nullptr},
      // the files
      {{"-o", "o.pov", "missing.pov", "b.pov"}, 1, "opening missing.pov..FAILED!\n",
       "scenetween: missing.pov: No such file or directory\n", nullptr},
      {{"-o", "o.pov", "a.pov", "folder"}, 1, "opening a.pov..Ok..\nopening folder..FAILED!\n",
       "scenetween: folder: Is a directory\n", nullptr},
      {{"-o", "nowhere/o.pov", "a.pov", "b.pov"}, 1,
       opened + "opening nowhere/o.pov..for outputFAILED!\n",
       "scenetween: nowhere/o.pov: No such file or directory\n", nullptr},
      {{"-o", "a.pov", "a.pov", "b.pov"}, 1, opened + "opening a.pov..for outputFAILED!\n",
       "scenetween: a.pov: the output would replace the start scene\n", nullptr},
      {{"-o", "/dev/full", "a.pov", "b.pov"}, 1,
       opened + "opening /dev/full..for outputOk..\n2.000000 -> 3.000000 ..\n"
                "writing /dev/full..FAILED!\nDone..\n",
       "scenetween: /dev/full: No space left on device\n" + one_number, nullptr, true},
      {{"-o", "o.pov", "a.pov", "/proc/self/mem"}, 1,
       "opening a.pov..Ok..\nopening /proc/self/mem..Ok..\nopening o.pov..for outputOk..\n"
       "reading /proc/self/mem..FAILED!\nDone..\n",
       "scenetween: /proc/self/mem: Input/output error\nscenetween: 0 numbers interpolated, 0 "
       "lines switch at clock 0.5, 0 lines kept from the start scene\n",
       nullptr, true},
      // usage errors: nothing opened, nothing asked
      {{"-o", "o.pov", "a.pov"}, 2, "", "scenetween: missing END scene after 'a.pov'" + try_help,
       nullptr},
      {{"-q"}, 2, "", "scenetween: missing START and END scenes" + try_help, nullptr},
      {{"-q", "a.pov", "b.pov", "o.pov"}, 2, "", "scenetween: extra operand 'o.pov'" + try_help,
       nullptr},
      {{"--bogus", "a.pov", "b.pov"}, 2, "", "scenetween: unrecognized option '--bogus'" + try_help,
       nullptr},
      {{"-V"}, 2, "", "scenetween: invalid option -- 'V'" + try_help, nullptr},
      {{"-qx", "a.pov", "b.pov"}, 2, "", "scenetween: invalid option -- 'x'" + try_help, nullptr},
      {{"-o"}, 2, "", "scenetween: option requires an argument -- 'o'" + try_help, nullptr},
      {{"a.pov", "--output"}, 1, "", "", nullptr},  // the list file a.pov: not this form
      {{"-o", "", "a.pov", "b.pov"}, 2, "", "scenetween: the output's name is empty" + try_help,
       nullptr},
      {{"--=x", "a.pov", "b.pov"}, 2, "", "scenetween: unrecognized option '--=x'" + try_help,
       nullptr},
      {{"--quiet=1", "a.pov", "b.pov"}, 2, "",
       "scenetween: option '--quiet' doesn't allow an argument" + try_help, nullptr},
      {{"--at=1,0", "-o", "o.pov", "a.pov", "b.pov"}, 2, "",
       "scenetween: invalid argument '1,0' for '--at': T0 must be less than T1" + try_help,
       nullptr},
      {{"--ease=fast", "-o", "o.pov", "a.pov", "b.pov"}, 2, "",
       "scenetween: invalid argument 'fast' for '--ease': give linear, in, out or in-out" +
           try_help,
       nullptr},
      {{"--clock=x", "-o", "o.pov", "a.pov", "b.pov"}, 2, "",
       "scenetween: invalid argument 'x' for '--clock': one of POV-Ray's own words" + try_help,
       nullptr},
      {{"--clock", "2T", "-o", "o.pov", "a.pov", "b.pov"}, 2, "",
       "scenetween: invalid argument '2T' for '--clock': not a POV-Ray identifier" + try_help,
       nullptr},
  };
  const bool mem = !testing::windows_tool() && proc_mem_fails();
  const bool full = !testing::windows_tool() && access("/dev/full", W_OK) == 0;
  for (const auto& row : rows) {
    auto arg = [&row](std::size_t i) { return i < row.args.size() ? row.args[i] : ""; };
    const std::string first = arg(0);
    if (row.posix && (testing::windows_tool() || (arg(1) == "/dev/full" && !full) ||
                      (arg(3) == "/proc/self/mem" && !mem)))
      continue;
    std::filesystem::remove(dir.file("o.pov"));
    // Answers that a prompt would take: none is asked for.
    Outcome r = testing::run_tool(row.args, dir.path(), "b.pov\no.pov\n");
    std::string name = first + " " + arg(1) + " " + arg(2) + " " + arg(3);
    EXPECT_EQ(r.status, row.status) << name;
    if (first == "a.pov" && arg(1) == "--output") continue;  // the list-file form: its status
    if (arg(3) == "x.pov") {
      // The count mismatch: its report and note, and the start switched whole.
      EXPECT_NE(r.output.find("Different number of tokens"), std::string::npos) << r.output;
      EXPECT_NE(r.errors.find("12 tokens against 2"), std::string::npos) << r.errors;
      EXPECT_EQ(dir.read("o.pov"),
                testing::tool_lines("#if (clock < 0.5)\n" + std::string(start_scene) +
                                    "#else\nx 1\n#end\n"));
      continue;
    }
    EXPECT_EQ(r.output, row.console) << name;
    if (!testing::windows_tool() || row.status != 1) {
      EXPECT_EQ(r.errors, row.errors) << name;
    } else {  // the C library's own words: only the name
      EXPECT_EQ(r.errors.substr(0, row.errors.find(": ", 12)),
                row.errors.substr(0, row.errors.find(": ", 12)))
          << name;
    }
    if (row.output) {
      EXPECT_EQ(dir.read("o.pov"), testing::tool_lines(row.output)) << name;
    } else if (arg(1) == "o.pov") {
      EXPECT_FALSE(std::filesystem::exists(dir.file("o.pov"))) << name;
    }
    EXPECT_EQ(dir.read("a.pov"), start_scene) << name;
    EXPECT_EQ(dir.read("b.pov"), end_scene) << name;
  }
}

// A pair of scenes in the test's folder, and what it is.
struct ScenePair {
  std::string name;
  std::string start, end;  // file names in the folder
};

// Pairs that take every way a pair is merged (the quick path, the token
// walk, long lines, the workers, numbers written in their exact forms,
// switches, kept lines, a count mismatch and the rest), and those of the
// renderer test, in dir.
std::vector<ScenePair> sample_pairs(const TempDir& dir) {
  std::string mesh_a, mesh_b;
  for (int i = 0; i < 30000; ++i) {  // enough differing lines for the workers
    mesh_a += "  <" + std::to_string(i) + ".25, 1, -2.5>, <0, " + std::to_string(i % 7) + ", 1>\n";
    mesh_b += "  <" + std::to_string(i) + ".5, 1, -2>, <0, " + std::to_string(i % 5) + ", 1>\n";
  }
  const std::string long_a(20000, 'x'), long_b = long_a + " 2";
  const struct {
    const char* name;
    std::string start, end;
  } inline_pairs[] = {
      {"switches and kept lines",
       "texture { T_Wood1 } rotate 30\n#if (On)\nf(1,\n  2)\ncolor Red\n",
       "texture { T_Wood10 } rotate 40\n#if (Off)\nf(1,\n  3)\ncolor Blue\n"},
      {"a count mismatch and the rest", "x 1\ny 2 3\nz 1\nw\n", "x 2\ny 2\nz 2\n"},
      {"byte-order mark and CR LF", "\xEF\xBB\xBFx 1\r\n// a\r\ny \"s 1\"\r\n",
       "x 2\n// b\ny \"s 2\"\n"},
      {"exact forms", "x 5 .5 007.25 -0\nrotate 5 y \"a\" 1.5\n",
       "x 6 .75 8 1\nrotate 6 y \"a\" 2\n"},
      {"#version statements that differ", "// a\n#version 3.7;\nx 1\n",
       "// a\n#version 3.6;\nx 2\n"},
      {"no line with tokens", "// a\n\n", "// a\n\n"},
      {"a long line", long_a + " 1 3\n", long_b + " 4\n"},
      {"a mesh whose lines all differ", "mesh2 {\n" + mesh_a + "}\n", "mesh2 {\n" + mesh_b + "}\n"},
  };
  std::vector<ScenePair> pairs;
  for (const auto& p : inline_pairs) {
    std::string n = std::to_string(pairs.size());
    dir.write("s" + n + ".pov", p.start);
    dir.write("e" + n + ".pov", p.end);
    pairs.push_back({p.name, "s" + n + ".pov", "e" + n + ".pov"});
  }
  const std::string sources = SOURCE_DIR;
  std::vector<std::string> prefixes = {sources + "/examples/"};
  for (const auto& entry : std::filesystem::directory_iterator(sources + "/tests/scenes")) {
    std::string f = entry.path().string();
    if (f.size() > 9 && f.compare(f.size() - 9, 9, "start.pov") == 0)
      prefixes.push_back(f.substr(0, f.size() - 9));
  }
  for (const std::string& prefix : prefixes) {
    std::string n = std::to_string(pairs.size());
    std::filesystem::copy_file(prefix + "start.pov", dir.file("s" + n + ".pov"));
    std::filesystem::copy_file(prefix + "end.pov", dir.file("e" + n + ".pov"));
    pairs.push_back({prefix, "s" + n + ".pov", "e" + n + ".pov"});
  }
  return pairs;
}

// Without --at, --ease or --clock the command-line form writes what the
// list-file form writes for the same scenes, byte for byte, and says the
// same but for the list file's two lines.
TEST_F(CommandLineRunTest, WithoutOptionsTheListFileFormsOutput) {
  std::vector<ScenePair> pairs = sample_pairs(dir);
  ASSERT_GE(pairs.size(), 10u);
  for (const ScenePair& p : pairs) {
    dir.write("list.txt", p.start + " " + p.end + " listed.pov\n");
    Outcome listed = testing::run_tool({"list.txt"}, dir.path(), "", Stdin::closed);
    Outcome given = testing::run_tool({"-o", "given.pov", p.start, p.end}, dir.path(), "",
                                      Stdin::closed);
    EXPECT_EQ(listed.status, 1) << p.name;
    EXPECT_EQ(given.status, 0) << p.name;
    EXPECT_TRUE(dir.read("listed.pov") == dir.read("given.pov")) << p.name;
    const std::string list_lines = "opening list.txt..\nOk..\n";
    ASSERT_EQ(listed.output.rfind(list_lines, 0), 0u) << p.name;
    std::string console = listed.output.substr(list_lines.size());
    std::size_t at = console.find("listed.pov");
    ASSERT_NE(at, std::string::npos) << p.name;
    console.replace(at, 10, "given.pov");
    EXPECT_TRUE(given.output == console) << p.name;
    EXPECT_EQ(given.errors, listed.errors) << p.name;
  }
}

// text with every occurrence of from replaced by to.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// --clock, --at and --ease change only what the expressions and switches
// follow, and add the declaration of scenetween_clock: after the leading
// #version statement, or first. The console is the same.
TEST_F(CommandLineRunTest, TheClockOptionsChangeOnlyTheClock) {
  for (const ScenePair& p : sample_pairs(dir)) {
    Outcome plain = testing::run_tool({"-o", "plain.pov", p.start, p.end}, dir.path());
    Outcome named = testing::run_tool({"--clock=T", "-o", "named.pov", p.start, p.end}, dir.path());
    Outcome eased = testing::run_tool({"--at=0.25,0.75", "--ease=in-out", "-o", "eased.pov",
                                       p.start, p.end},
                                      dir.path());
    ASSERT_EQ(named.status, 0) << p.name << "\n" << named.errors;
    ASSERT_EQ(eased.status, 0) << p.name << "\n" << eased.errors;
    const std::string base = dir.read("plain.pov");
    auto follow = [&base](const std::string& name) {
      // the ends of both forms of the expression, the other form's middle
      std::string text = replaced(base, "*clock) ", "*" + name + ") ");
      text = replaced(text, "*(1-clock)+", "*(1-" + name + ")+");
      return replaced(text, "#if (clock ", "#if (" + name + " ");
    };
    EXPECT_TRUE(dir.read("named.pov") == follow("T")) << p.name;
    std::string text = dir.read("eased.pov");
    const std::string declaration = testing::tool_lines(
        "#declare scenetween_clock = min(max((clock-0.25)/(0.75-0.25),0),1)*min(max((clock-0.25)/"
        "(0.75-0.25),0),1)*(3-2*min(max((clock-0.25)/(0.75-0.25),0),1));\n");
    std::size_t at = text.find(declaration);
    ASSERT_NE(at, std::string::npos) << p.name << "\n" << text.substr(0, 300);
    text.erase(at, declaration.size());
    EXPECT_TRUE(text == follow("scenetween_clock")) << p.name;
    // Before the first line with tokens (after a byte-order mark and the
    // comment lines both scenes open with), or right after it where that
    // is a #version statement; at the end of a scene without one.
    std::size_t mark = base.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    const std::string before = base.substr(mark, at - mark);
    auto comment = [&before](std::size_t line) {
      // a blank line ends in LF, or CR LF where the output is in Windows's
      // text mode
      return before[line] == '\n' || before.compare(line, 2, "\r\n") == 0 ||
             before.compare(line, 2, "//") == 0;
    };
    std::size_t last = 0;  // the last line before the declaration
    bool comments = true;  // the lines before it
    for (std::size_t line = 0; line < before.size(); line = before.find('\n', line) + 1) {
      if (line > 0) comments = comments && comment(last);
      last = line;
    }
    bool all_comments = before.empty() || (comments && comment(last));
    EXPECT_TRUE(all_comments || (comments && before.compare(last, 8, "#version") == 0))
        << p.name << ": " << before;
    EXPECT_EQ(replaced(named.output, "named.pov", "plain.pov"), plain.output) << p.name;
    EXPECT_EQ(replaced(eased.output, "eased.pov", "plain.pov"), plain.output) << p.name;
  }
}

// File names beyond ASCII come through the command line whole: on
// Windows from its wide-character arguments.
TEST_F(CommandLineRunTest, NamesBeyondAscii) {
  if (testing::windows_tool() && !testing::utf8_locale())
    GTEST_SKIP() << "Wine names Linux files in the locale's character set; run with a UTF-8 "
                    "locale (LANG=C.UTF-8)";
  dir.write("始め.pov", start_scene);
  dir.write("é.pov", end_scene);
  Outcome r = testing::run_tool({"-o", "δ 出.pov", "始め.pov", "é.pov"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "opening 始め.pov..Ok..\nopening é.pov..Ok..\n"
                      "opening δ 出.pov..for outputOk..\n2.000000 -> 3.000000 ..\nDone..\n");
  EXPECT_EQ(dir.read("δ 出.pov"), testing::tool_lines(merged));
}

// With standard output and standard error in one file or pipe
// (`> log 2>&1`), the notes and the summary stand among the console lines
// in the order of the events, in both forms.
TEST_F(CommandLineRunTest, OneLogForBothStreams) {
  if (testing::windows_tool()) GTEST_SKIP() << "Wine tells nothing of a Unix process's handles";
  dir.write("a.pov", "x 1\ncolor Red\ny 3\n");
  dir.write("b.pov", "x 2\ncolor Blue\ny 4\n");
  dir.write("list.txt", "a.pov b.pov o.pov\n");
  const std::string run =
      "1.000000 -> 2.000000 ..\nCANT INTERPOLATE NON NUMERICS..\n"
      "scenetween: a.pov:2: b.pov:2: Red and Blue are not numbers; the line switches at clock "
      "0.5\n3.000000 -> 4.000000 ..\n"
      "scenetween: 2 numbers interpolated, 1 line switches at clock 0.5, 0 lines kept from the "
      "start scene\nDone..\n";
  const std::string opened_all = opened + "opening o.pov..for outputOk..\n";
  static const struct {
    const char* script;
    std::vector<std::string> args;
    std::string log;
  } rows[] = {
      {"\"$@\" > log 2>&1", {"-o", "o.pov", "a.pov", "b.pov"}, opened_all + run},
      {"\"$@\" 2>&1 | cat > log", {"-o", "o.pov", "a.pov", "b.pov"}, opened_all + run},
      {"\"$@\" > log 2>&1", {"list.txt"}, "opening list.txt..\nOk..\n" + opened_all + run},
      {"\"$@\" > log 2>&1", {"-o", "o.pov", "missing.pov", "b.pov"},
       "opening missing.pov..FAILED!\nscenetween: missing.pov: No such file or directory\n"},
  };
  for (const auto& row : rows) {
    std::vector<std::string> command = {"sh", "-c", row.script, "sh"};
    for (const std::string& w : testing::tool_command()) command.push_back(w);
    command.insert(command.end(), row.args.begin(), row.args.end());
    testing::run_program(command, dir.path());
    EXPECT_EQ(dir.read("log"), row.log) << row.script << " " << row.args[0];
  }
}

// A stretch that must switch whole but is longer than the window (an
// array of 10,000 lines that gains an item) switches all the same, the end
// scene read again from its file; from a pipe, which cannot be read twice,
// the start scene's array stands, size and items, the note says so, and
// the run ends with status 1, its output written.
TEST_F(CommandLineRunTest, LongStretchesReadTheEndSceneAgain) {
  std::string a = "x 1\n#declare A = array[10000] {\n", b = "x 1\n#declare A = array[10001] {\n";
  for (int i = 0; i < 10000; ++i) {
    for (std::string* scene : {&a, &b}) {
      *scene += '<';
      *scene += std::to_string(i);
      *scene += ", 0, 0>,\n";
    }
    if (i == 5000) b += "<1, 1, 1>, <2, 2, 2>,\n";
  }
  a += "}\nsphere { A[1], 1 }\n";
  b += "}\nsphere { A[1], 2 }\n";
  dir.write("a.pov", a);
  dir.write("b.pov", b);
  auto switched_whole = [&] {
    const std::string out = dir.read("o.pov");
    return out.find(testing::tool_lines("#else\n#declare A = array[10001] {\n")) !=
               std::string::npos &&
           out.find("<1, 1, 1>, <2, 2, 2>,") != std::string::npos;
  };
  Outcome r = testing::run_tool({"-q", "-o", "o.pov", "a.pov", "b.pov"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.errors.find(
                "scenetween: a.pov:2-10003: b.pov:2-10004: 1 line added, 1 line replaced; no "
                "directive can stand there, and the stretch around it is longer than the window: "
                "it switches whole at clock 0.5, both scenes' lines read again\n"),
            std::string::npos)
      << r.errors;
  EXPECT_TRUE(switched_whole());

  if (testing::windows_tool()) GTEST_SKIP() << "the pipe is a Unix shell's";
  std::vector<std::string> command = {"sh", "-c",
                                      "cat b.pov | \"$@\" -q -o o.pov a.pov /dev/stdin 2> log", "sh"};
  for (const std::string& w : testing::tool_command()) command.push_back(w);
  r = testing::run_program(command, dir.path());
  // The output is written, but the status tells that it does not end as
  // the end scene.
  EXPECT_EQ(r.status, 1);
  const std::string log = dir.read("log");
  EXPECT_NE(log.find("scenetween: a.pov:2: /dev/stdin:2: no directive can stand inside an array, "
                     "and no stretch around it within the window: from here to the array's end "
                     "the start scene's lines stand\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("scenetween: /dev/stdin: the end scene is not reached at clock 1: /dev/stdin "
                     "cannot be read twice\n"),
            std::string::npos)
      << log;
  EXPECT_FALSE(switched_whole());
  EXPECT_NE(dir.read("o.pov").find("sphere{A[1], (1.000000+(2.000000-1.000000)*clock) }"),
            std::string::npos);
}

}  // namespace
}  // namespace scenetween

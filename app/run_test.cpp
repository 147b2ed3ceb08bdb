// End-to-end: the built tool, started without a terminal.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tests/process.hpp"

namespace scenetween {
namespace {

using testing::Outcome;
using testing::Stdin;
using testing::TempDir;

const char* const start_scene = "sphere { <0, 1, 2>, 0.5 }\n// c\ncamera {\n";
const char* const end_scene = "sphere { <0, 1, 3>, 0.5 }\n// d\ncamera {\n";
const char* const merged =
    "sphere{<0,1, (2.000000+(3.000000-2.000000)*clock) >,0.5}\ncamera{\n";
const char* const prompts =
    "Enter FileName 1.> Enter FileName 2.> Enter Output FileName> ";

// Whether the notes a and b are the same: on Windows the system's words
// for an error are the C library's own, so there only the names and the
// tool's own sentences are compared (a line up to its second ": ").
bool same_notes(const std::string& a, const std::string& b) {
  if (!testing::windows_tool()) return a == b;
  auto cut = [](const std::string& text) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      std::size_t first = line.find(": ");
      std::size_t second = first == std::string::npos ? first : line.find(": ", first + 2);
      bool own = line.find("the output would") != std::string::npos ||
                 line.find(" holds ") != std::string::npos;
      out += (own || second == std::string::npos ? line : line.substr(0, second)) + "\n";
      at = end + 1;
    }
    return out;
  };
  return cut(a) == cut(b);
}

class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("a.pov", start_scene);
    dir.write("b.pov", end_scene);
  }
  Outcome run(std::vector<std::string> args, const std::string& input = "",
          Stdin mode = Stdin::text) {
    return testing::run_tool(args, dir.path(), input, mode);
  }
  bool exists(const std::string& name) {
    return std::filesystem::exists(dir.file(name));
  }
  // Runs the tool with args through `sh -c script`, the tool's command
  // line as "$@"; the shell's own standard output and error are returned,
  // without the tool's notes for people ("scenetween: ..." on standard error).
  Outcome run_in_shell(const std::string& script, std::vector<std::string> args) {
    std::vector<std::string> command = {"sh", "-c", script, "sh"};
    for (const std::string& w : testing::tool_command()) command.push_back(w);
    command.insert(command.end(), args.begin(), args.end());
    Outcome r = testing::run_program(command, dir.path());
    std::string_view errors = r.errors;
    while (!errors.empty()) {
      std::size_t n = errors.find('\n');
      n = n == std::string_view::npos ? errors.size() : n + 1;
      if (errors.substr(0, 12) != "scenetween: ") r.output += errors.substr(0, n);
      errors.remove_prefix(n);
    }
    return r;
  }
  TempDir dir;
};

TEST_F(RunTest, ListFile) {
  dir.write("list.txt", "a.pov\tb.pov\r\n  o.pov and more\n");
  // An option after the list file changes nothing (two names would be
  // the command-line form).
  Outcome r = run({"list.txt", "-q"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output,
            "opening list.txt..\nOk..\n"
            "opening a.pov..Ok..\nopening b.pov..Ok..\n"
            "opening o.pov..for outputOk..\n"
            "2.000000 -> 3.000000 ..\nDone..\n");
  EXPECT_EQ(dir.read("o.pov"), testing::tool_lines(merged));
}

TEST_F(RunTest, Prompts) {
  dir.write("t1.txt", start_scene);
  dir.write("t2.txt", end_scene);
  dir.write("my a.pov", start_scene);
  const std::string opened_ab = "opening a.pov..Ok..\nopening b.pov..Ok..\n";
  const std::string opened_t = "opening t1.txt..Ok..\nopening t2.txt..Ok..\n";
  const std::string morphed = "2.000000 -> 3.000000 ..\nDone..\n";
  static const struct {
    std::string input;
    Stdin mode;
    std::string console;
    const char* output;  // the file that must hold the merged scene
  } cases[] = {
      {"a.pov\nb.pov\no.pov\n", Stdin::text,
       prompts + opened_ab + "opening o.pov..for outputOk..\n" + morphed, "o.pov"},
      {"a.pov\r\nb.pov\r\no.pov\r\n", Stdin::text,
       prompts + opened_ab + "opening o.pov..for outputOk..\n" + morphed, "o.pov"},
      {"a.pov\nb.pov\no.pov", Stdin::text,
       prompts + opened_ab + "opening o.pov..for outputOk..\n" + morphed, "o.pov"},
      {"my a.pov\nb.pov\nmy o.pov\n", Stdin::text,
       prompts + std::string("opening my a.pov..Ok..\nopening b.pov..Ok..\n") +
           "opening my o.pov..for outputOk..\n" + morphed,
       "my o.pov"},
      // empty answers: the preset inputs, and no output file
      {"\n\n\n", Stdin::text, prompts + opened_t + morphed, nullptr},
      {"\r\n\r\n\r\n", Stdin::text, prompts + opened_t + morphed, nullptr},
      // read in text mode like the scenes: 0x1A ends standard input, CR LF
      // is LF (and a CR left at the end is taken off), NUL bytes are dropped
      {"a.pov\x1a\nb.pov\no.pov\n", Stdin::text,
       prompts + std::string("opening a.pov..Ok..\nopening t2.txt..Ok..\n") +
           "opening out.pov..for outputOk..\n" + morphed,
       "out.pov"},
      {"a.pov\nb.pov\x1ao.pov\n", Stdin::text,
       prompts + opened_ab + "opening out.pov..for outputOk..\n" + morphed, "out.pov"},
      {"a.pov\r\r\nb.pov\no.pov\n", Stdin::text,
       prompts + opened_ab + "opening o.pov..for outputOk..\n" + morphed, "o.pov"},
      {std::string("a.p") + '\0' + "ov\nb.pov\no.pov\n", Stdin::text,
       prompts + opened_ab + "opening o.pov..for outputOk..\n" + morphed, "o.pov"},
      // no answers at all: the presets, output on
      {"", Stdin::text,
       prompts + opened_t + "opening out.pov..for outputOk..\n" + morphed, "out.pov"},
      {"", Stdin::closed,
       prompts + opened_t + "opening out.pov..for outputOk..\n" + morphed, "out.pov"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(dir.file("o.pov"));
    std::filesystem::remove(dir.file("my o.pov"));
    std::filesystem::remove(dir.file("out.pov"));
    Outcome r = run({}, c.input, c.mode);
    EXPECT_EQ(r.status, 1) << c.input;
    EXPECT_EQ(r.output, c.console) << c.input;
    if (c.output) {
      EXPECT_EQ(dir.read(c.output), testing::tool_lines(merged)) << c.input;
    } else {
      EXPECT_FALSE(exists("out.pov") || exists("o.pov")) << c.input;
    }
  }
}

TEST_F(RunTest, UnusableListFileFallsBackToPrompts) {
  dir.write("two.txt", "a.pov b.pov\n");
  std::filesystem::create_directory(dir.file("folder"));
  // A name read from the list stays until a prompt replaces it.
  Outcome r = run({"two.txt"});
  EXPECT_EQ(r.output, "opening two.txt..\nFAILED!\n" + std::string(prompts) +
                          "opening a.pov..Ok..\nopening b.pov..Ok..\n"
                          "opening out.pov..for outputOk..\n"
                          "2.000000 -> 3.000000 ..\nDone..\n");
  const std::string summary =
      "scenetween: 1 number interpolated, 0 lines switch at clock 0.5, 0 lines kept from the "
      "start scene\n";
  EXPECT_EQ(r.errors, "scenetween: two.txt: holds fewer than three names\n" + summary);
  static const struct {
    const char* list;
    const char* reason;
  } rows[] = {{"missing.txt", "No such file or directory"}, {"folder", "Is a directory"}};
  for (const auto& row : rows) {
    std::string list = row.list;
    r = run({list}, "a.pov\nb.pov\n\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "opening " + list + "..\nFAILED!\n" + prompts +
                            "opening a.pov..Ok..\nopening b.pov..Ok..\n"
                            "2.000000 -> 3.000000 ..\nDone..\n")
        << list;
    EXPECT_PRED2(same_notes, r.errors,
                 "scenetween: " + list + ": " + row.reason + "\n" + summary);
  }
}

TEST_F(RunTest, FailuresEndTheRun) {
  std::filesystem::create_directory(dir.file("folder"));
  const std::string ok_ab = "opening a.pov..Ok..\nopening b.pov..Ok..\n";
  const std::string start = ": the output would replace the start scene\n";
  const std::string end = ": the output would replace the end scene\n";
  const std::string list = ": the output would replace the list file\n";
  static const struct {
    std::string names;
    std::string console;  // after the list file's report
    std::string reason;   // on standard error, after the name
  } cases[] = {
      {"missing.pov b.pov o.pov", "opening missing.pov..FAILED!\n",
       "missing.pov: No such file or directory\n"},
      {"a.pov missing.pov o.pov", "opening a.pov..Ok..\nopening missing.pov..FAILED!\n",
       "missing.pov: No such file or directory\n"},
      {"folder b.pov o.pov", "opening folder..FAILED!\n", "folder: Is a directory\n"},
      {"a.pov b.pov nowhere/o.pov", ok_ab + "opening nowhere/o.pov..for outputFAILED!\n",
       "nowhere/o.pov: No such file or directory\n"},
      {"a.pov b.pov folder", ok_ab + "opening folder..for outputFAILED!\n",
       "folder: Is a directory\n"},
      // the output never empties an input
      {"a.pov b.pov a.pov", ok_ab + "opening a.pov..for outputFAILED!\n", "a.pov" + start},
      {"a.pov b.pov ./b.pov", ok_ab + "opening ./b.pov..for outputFAILED!\n", "./b.pov" + end},
      {"a.pov b.pov soft.pov", ok_ab + "opening soft.pov..for outputFAILED!\n",
       "soft.pov" + start},
      {"a.pov b.pov hard.pov", ok_ab + "opening hard.pov..for outputFAILED!\n",
       "hard.pov" + end},
      // nor the list file
      {"a.pov b.pov list.txt", ok_ab + "opening list.txt..for outputFAILED!\n", "list.txt" + list},
      {"a.pov b.pov list-link.txt", ok_ab + "opening list-link.txt..for outputFAILED!\n",
       "list-link.txt" + list},
  };
  std::filesystem::create_symlink("a.pov", dir.file("soft.pov"));
  std::filesystem::create_symlink("list.txt", dir.file("list-link.txt"));
  std::filesystem::create_hard_link(dir.file("b.pov"), dir.file("hard.pov"));
  for (const auto& c : cases) {
    dir.write("list.txt", c.names);
    Outcome r = run({"list.txt"});
    EXPECT_EQ(r.status, 1) << c.names;
    EXPECT_EQ(r.output, "opening list.txt..\nOk..\n" + c.console) << c.names;
    EXPECT_PRED2(same_notes, r.errors, "scenetween: " + c.reason) << c.names;
    EXPECT_EQ(dir.read("a.pov"), start_scene);
    EXPECT_EQ(dir.read("b.pov"), end_scene);
    EXPECT_EQ(dir.read("list.txt"), c.names);
  }
}

TEST_F(RunTest, OutputNeverTheConsoleLog) {
  // Wine tells nothing of which file a standard handle is when a Unix
  // process passed it in, and /dev/stdout is a POSIX name.
  if (testing::windows_tool()) GTEST_SKIP() << "standard handles from a Unix process";
  const std::string said =
      "opening list.txt..\nOk..\nopening a.pov..Ok..\nopening b.pov..Ok..\n";
  static const struct {
    const char* output;
    const char* script;
    std::string log;  // after the line it held already
  } cases[] = {
      {"run.log", "\"$@\" >> run.log; echo \"status $?\"",
       said + "opening run.log..for outputFAILED!\n"},
      {"/dev/stdout", "\"$@\" >> run.log; echo \"status $?\"",
       said + "opening /dev/stdout..for outputFAILED!\n"},
      {"/dev/stderr", "\"$@\" 2>> run.log > console.txt; echo \"status $?\"",
       "scenetween: /dev/stderr: the output would replace the file standard error is written "
       "to\n"},
      // nor the pipe the console goes down
      {"/dev/stdout", "{ \"$@\"; echo \"status $?\" >&2; } | cat >> run.log",
       said + "opening /dev/stdout..for outputFAILED!\n"},
  };
  for (const auto& c : cases) {
    dir.write("list.txt", std::string("a.pov b.pov ") + c.output);
    dir.write("run.log", "an earlier line\n");
    Outcome r = run_in_shell(c.script, {"list.txt"});
    EXPECT_EQ(r.output, "status 1\n") << c.script;
    EXPECT_EQ(dir.read("run.log"), "an earlier line\n" + c.log)
        << c.output << " " << c.script;
  }
}

TEST_F(RunTest, ConsoleThatCannotBeWritten) {
  std::string a, b, morph;
  for (int i = 0; i < 300000; ++i) {
    a += "x 1\n";
    b += "x 2\n";
    morph += "x (1.000000+(2.000000-1.000000)*clock) \n";
  }
  dir.write("a.pov", a);
  dir.write("b.pov", b);
  dir.write("list.txt", "a.pov b.pov o.pov\n");
  static const char* const consoles[] = {
      "| head -c 100 > /dev/null",  // the reader goes away after 100 bytes
      "> /dev/full",
      ">&-",
  };
  for (const char* console : consoles) {
    if (std::string(console) == "> /dev/full" && access("/dev/full", W_OK) != 0) continue;
    std::filesystem::remove(dir.file("o.pov"));
    // Not killed: the tool's own status, 1, comes out.
    Outcome r = run_in_shell(std::string("{ \"$@\"; echo \"status $?\" >&2; } ") + console,
                             {"list.txt"});
    EXPECT_EQ(r.output, "status 1\n") << console;
    EXPECT_TRUE(dir.read("o.pov") == testing::tool_lines(morph)) << console;
  }
}

TEST_F(RunTest, SetUpReportsSeenWhileTheMorphRuns) {
  if (access("/dev/zero", R_OK) != 0) GTEST_SKIP() << "no /dev/zero";
  // An input that never ends: the run is stopped after two seconds.
  dir.write("list.txt", "a.pov /dev/zero o.pov\n");
  Outcome r = run_in_shell("timeout 2 \"$@\" > run.log", {"list.txt"});
  EXPECT_EQ(dir.read("run.log"),
            testing::tool_lines("opening list.txt..\nOk..\nopening a.pov..Ok..\n"
                                "opening /dev/zero..Ok..\nopening o.pov..for outputOk..\n"));
}

// A pipe is read as its lines come, not once a buffer is full or the pipe
// closes: a scene's line that ends the comparison, or a whole list, then
// nothing while the writer keeps the pipe open. The report is out while the
// pipe is held open (seen.log); the rest of the scene is written once it
// has come. In the first row the pipe first gives more than a read takes.
TEST_F(RunTest, PipeReadAsItsLinesCome) {
  const std::string opened = "opening list.txt..\nOk..\nopening a.pov..Ok..\nopening b.pov..Ok..\n"
                             "opening o.pov..for outputOk..\n";
  const std::string mismatch = "Different number of tokens in (next significant) line...\n"
                               " sphere { <0, 1, 2>, 0.5 }\n has 12 tokens..\n x 1\n has 2 tokens..\n";
  std::string yes_lines;
  for (int i = 2; i < 50000; ++i) yes_lines += "#if (clock >= 0.5)\ny\n#end\n";
  static const struct {
    const char* pipe;
    const char* text;  // what the writer gives before it waits
    std::string seen, log;
    std::string output;
  } rows[] = {
      {"b.pov", "x 1\\n'; yes | head -n 50000; printf '", opened + mismatch, opened + mismatch + "Done..\n",
       "#if (clock < 0.5)\nsphere { <0, 1, 2>, 0.5 }\n#else\nx 1\n#end\n"
       "#if (clock >= 0.5)\ny\n#end\n#if (clock < 0.5)\ncamera {\n#else\ny\n#end\n" +
           yes_lines},
      {"b.pov", "x 1\\n", opened + mismatch, opened + mismatch + "Done..\n",
       "#if (clock < 0.5)\nsphere { <0, 1, 2>, 0.5 }\n#else\nx 1\n#end\n"
       "#if (clock < 0.5)\ncamera {\n#end\n"},
      {"list.txt", "a.pov b.pov o.pov\\n", opened + "2.000000 -> 3.000000 ..\nDone..\n",
       opened + "2.000000 -> 3.000000 ..\nDone..\n", merged},
  };
  for (const auto& row : rows) {
    dir.write("b.pov", end_scene);
    dir.write("list.txt", "a.pov b.pov o.pov\n");
    std::filesystem::remove(dir.file(row.pipe));
    std::filesystem::remove(dir.file("o.pov"));
    if (mkfifo(dir.file(row.pipe).c_str(), 0600) != 0) GTEST_SKIP() << "no named pipe here";
    // The log (there before the tool starts) is watched until the report
    // (or the end) shows, then the writer lets the pipe close. While the
    // writer holds the pipe open the tool can go no further, so what the
    // log shows then is all it shows before the pipe closes.
    Outcome r = run_in_shell(
        std::string("{ printf '") + row.text + "'; exec sleep 30; } > " + row.pipe +
            " 2> /dev/null & w=$!; : > run.log; timeout 30 \"$@\" >> run.log & t=$!; i=0; "
            "while [ $i -lt 400 ] && ! grep -q 'has 2 tokens\\.\\.$\\|^Done' run.log; do "
            "sleep 0.05; i=$((i + 1)); done; cp run.log seen.log; kill $w; "
            "wait $t; echo \"status $?\"",
        {"list.txt"});
    EXPECT_EQ(r.output, "status 1\n") << row.pipe;
    EXPECT_EQ(dir.read("seen.log"), testing::tool_lines(row.seen)) << row.pipe;
    EXPECT_EQ(dir.read("run.log"), testing::tool_lines(row.log)) << row.pipe;
    EXPECT_TRUE(dir.read("o.pov") == testing::tool_lines(row.output)) << row.pipe;
    std::filesystem::remove(dir.file(row.pipe));
  }
}

// Each opening report is out before the open, which may wait: a named pipe
// without writer (as an input or the list) or without reader (the output).
// The tool is stopped once the report shows, or after ten seconds.
TEST_F(RunTest, OpeningShownBeforeTheOpenWaits) {
  if (testing::windows_tool()) GTEST_SKIP() << "Wine opens a named pipe without waiting";
  const std::string list_ok = "opening list.txt..\nOk..\n";
  static const struct {
    const char* pipe;
    std::string log;
  } rows[] = {
      {"list.txt", "opening list.txt..\n"},
      {"b.pov", list_ok + "opening a.pov..Ok..\nopening b.pov.."},
      {"o.pov", list_ok + "opening a.pov..Ok..\nopening b.pov..Ok..\nopening o.pov..for output"},
  };
  for (const auto& row : rows) {
    dir.write("a.pov", start_scene);
    dir.write("b.pov", end_scene);
    dir.write("list.txt", "a.pov b.pov o.pov\n");
    std::filesystem::remove(dir.file(row.pipe));
    if (mkfifo(dir.file(row.pipe).c_str(), 0600) != 0) GTEST_SKIP() << "no named pipe here";
    std::string last_line = row.log.substr(row.log.rfind('\n', row.log.size() - 2) + 1);
    Outcome r = run_in_shell("\"$@\" > run.log & i=0; "
                             "while [ $i -lt 100 ] && ! grep -qF '" + last_line + "' run.log; "
                             "do sleep 0.1; i=$((i + 1)); done; kill $!",
                             {"list.txt"});
    EXPECT_EQ(dir.read("run.log"), testing::tool_lines(row.log)) << row.pipe;
    std::filesystem::remove(dir.file(row.pipe));
  }
}

// Nor is the file that the answers are read from written over.
TEST_F(RunTest, OutputNeverStandardInput) {
  if (testing::windows_tool()) GTEST_SKIP() << "standard handles from a Unix process";
  static const struct {
    const char* script;
    const char* input;  // the file standard input reads
    std::string console;
  } rows[] = {
      {"\"$@\" < answers.txt; echo \"status $?\"", "answers.txt",
       std::string(prompts) +
           "opening a.pov..Ok..\nopening b.pov..Ok..\nopening answers.txt..for outputFAILED!\n"
           "status 1\n"},
      {"\"$@\" list.txt < o.pov; echo \"status $?\"", "o.pov",
       "opening list.txt..\nOk..\nopening a.pov..Ok..\nopening b.pov..Ok..\n"
       "opening o.pov..for outputFAILED!\nstatus 1\n"},
  };
  dir.write("list.txt", "a.pov b.pov o.pov\n");
  for (const auto& row : rows) {
    dir.write("answers.txt", "a.pov\nb.pov\nanswers.txt\n");
    dir.write("o.pov", "kept\n");
    Outcome r = run_in_shell(row.script, {});
    EXPECT_EQ(r.output, row.console) << row.script;
    EXPECT_EQ(dir.read("answers.txt"), "a.pov\nb.pov\nanswers.txt\n") << row.script;
    EXPECT_EQ(dir.read("o.pov"), "kept\n") << row.script;
  }
}

TEST_F(RunTest, FailedWriteIsReported) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  dir.write("list.txt", "a.pov b.pov /dev/full\n");
  Outcome r = run({"list.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output,
            "opening list.txt..\nOk..\nopening a.pov..Ok..\nopening b.pov..Ok..\n"
            "opening /dev/full..for outputOk..\n2.000000 -> 3.000000 ..\n"
            "writing /dev/full..FAILED!\nDone..\n");
  // On Windows the writes fail in the writing thread, whose reason is its
  // own: the tool says what it knows.
  const char* reason = testing::windows_tool() ? "the output could not be written whole"
                                               : "No space left on device";
  EXPECT_EQ(r.errors.rfind(std::string("scenetween: /dev/full: ") + reason + "\n", 0), 0u)
      << r.errors;
}

TEST_F(RunTest, TextModeInputs) {
  // CR LF reads as LF; 0x1A ends an input; the output has the platform's
  // line ends.
  dir.write("crlf.pov", "a 1\r\nb 2\r\n");
  dir.write("lf.pov", "a 1\nb 3\n\x1a" "c 4\n");
  dir.write("list.txt", "crlf.pov lf.pov o.pov");
  Outcome r = run({"list.txt"});
  EXPECT_EQ(r.output,
            "opening list.txt..\nOk..\nopening crlf.pov..Ok..\nopening lf.pov..Ok..\n"
            "opening o.pov..for outputOk..\n2.000000 -> 3.000000 ..\nDone..\n");
  EXPECT_EQ(dir.read("o.pov"),
            testing::tool_lines("a 1\nb (2.000000+(3.000000-2.000000)*clock) \n"));
  EXPECT_EQ(dir.read("crlf.pov"), "a 1\r\nb 2\r\n");
}

// Standard error says where each pair that does not glide stands, by line
// numbers that count passed-over lines and CR LF lines as lines, and sums
// the run up; standard output stays the console.
TEST_F(RunTest, NotesSayWhere) {
  dir.write("a.pov", "x 1\r\n// only in a\r\ntexture { T_Wood1 }\r\n#while (On)\r\n#end\r\n"
                     "box { <1,2,3> }\r\ny 1\r\n");
  dir.write("b.pov", "x 2\ntexture { T_Wood10 }\n#while (Off)\n#end\nbox { <1,2> }\ny 2\n");
  // A block directive's line switches with its block, which the second
  // note names.
  const std::string notes =
      "scenetween: a.pov:3: b.pov:2: T_Wood1 and T_Wood10 are not numbers; the line switches at "
      "clock 0.5\n"
      "scenetween: a.pov:4: b.pov:3: On and Off are not numbers; the switch grows to the lines "
      "around it\n"
      "scenetween: a.pov:4-5: b.pov:3-4: these lines switch at clock 0.5 as one: no switch can "
      "stand inside them\n"
      "scenetween: a.pov:6: b.pov:5: 10 tokens against 8";
  const std::string console =
      "1.000000 -> 2.000000 ..\nCANT INTERPOLATE NON NUMERICS..\n"
      "CANT INTERPOLATE NON NUMERICS..\n"
      "Different number of tokens in (next significant) line...\n"
      " box { <1,2,3> }\n has 10 tokens..\n box { <1,2> }\n has 8 tokens..\nDone..\n";
  static const struct {
    const char* list;
    const char* opened;
    const char* rest;  // of the last note
    const char* summary;
  } rows[] = {
      // the rest of both scenes aligned: the mismatched pair switches, the
      // next pair glides, and both count
      {"a.pov b.pov o.pov", "opening o.pov..for outputOk..\n",
       "; from here the rest of both scenes is aligned line with line\n"
       "scenetween: a.pov:6: b.pov:5: 1 line switches at clock 0.5\n",
       "scenetween: 2 numbers interpolated, 3 lines switch at clock 0.5, 0 lines kept from the "
       "start scene; the token counts differ at lines 6 and 5; after them 0 lines added, "
       "0 removed, 1 pair aligned\n"},
      {"", "", "; the comparison ends\n",
       "scenetween: 1 number interpolated, 2 lines switch at clock 0.5, 0 lines kept from the "
       "start scene; the token counts differ at lines 6 and 5\n"},
  };
  for (const auto& row : rows) {
    Outcome r;
    if (*row.list) {
      dir.write("list.txt", row.list);
      r = run({"list.txt"});
      EXPECT_EQ(r.output, std::string("opening list.txt..\nOk..\nopening a.pov..Ok..\n"
                                      "opening b.pov..Ok..\n") + row.opened + console);
    } else {
      r = run({}, "a.pov\nb.pov\n\n");
      EXPECT_EQ(r.output, prompts + std::string("opening a.pov..Ok..\nopening b.pov..Ok..\n") +
                              console);
    }
    EXPECT_EQ(r.errors, notes + row.rest + row.summary) << row.list;
  }
  // A run without a pair that fails: only the summary.
  dir.write("list.txt", "a.pov a.pov o.pov");
  EXPECT_EQ(run({"list.txt"}).errors,
            "scenetween: 0 numbers interpolated, 0 lines switch at clock 0.5, 0 lines kept from "
            "the start scene\n");
}

// A number that counts switches with a note that names its use, which the
// tool finds by reading both files again, by name; a scene that comes
// through a pipe is read once, and a note says that its uses are not
// looked for.
TEST_F(RunTest, NumbersThatCountAreFoundInFilesOnly) {
  dir.write("a.pov", "#declare N = 4;\r\n#declare A = array[N];\r\n");
  dir.write("b.pov", "#declare N = 5;\n#declare A = array[N];\n");
  dir.write("list.txt", "a.pov b.pov o.pov\n");
  Outcome files = run({"list.txt"});
  EXPECT_EQ(files.errors.substr(0, files.errors.find('\n') + 1),
            "scenetween: a.pov:1: b.pov:1: N counts: used as an array size at a.pov:2; the line "
            "switches at clock 0.5\n");
  EXPECT_EQ(dir.read("o.pov"), testing::tool_lines("#if (clock < 0.5)\n#declare N=4;\n#else\n"
                                                   "#declare N=5;\n#end\n#declare A = array[N];\n"));
  if (testing::windows_tool()) GTEST_SKIP() << "standard handles from a Unix process";
  dir.write("list.txt", "a.pov /dev/stdin o.pov\n");
  std::vector<std::string> command = {"sh", "-c", "cat b.pov | \"$@\"", "sh"};
  for (const std::string& w : testing::tool_command()) command.push_back(w);
  command.push_back("list.txt");
  Outcome piped = testing::run_program(command, dir.path(), "", testing::Stdin::closed);
  EXPECT_NE(piped.errors.find("scenetween: /dev/stdin: not a file, which is read once: the names "
                              "that count (array sizes and indices, #switch values, #if flags, "
                              "seed()) and mesh2's index lists are not looked for in it, and may "
                              "glide\n"),
            std::string::npos)
      << piped.errors;
  // The start scene, a file, still tells the use.
  EXPECT_NE(piped.errors.find("N counts: used as an array size at a.pov:2"), std::string::npos)
      << piped.errors;
}

// A 0x1A ends a scene, as text mode reads it; where bytes follow it, which
// POV-Ray reads, a note says where it stands, after the notes of the lines
// before it and before the summary. The console, the output and the other
// notes are those of the scenes cut there.
TEST_F(RunTest, CtrlZEndsTheSceneWithANote) {
  const std::string read_end(65535, '/');  // a comment that fills the first read but a byte
  const std::string a_note = "scenetween: a.pov:2: a Ctrl-Z byte ends the scene here; POV-Ray reads on\n";
  const std::string b_note = "scenetween: b.pov:2: a Ctrl-Z byte ends the scene here; POV-Ray reads on\n";
  const struct {
    const char* name;
    std::string a, b;
    std::string notes;  // of the Ctrl-Z bytes
  } rows[] = {
      {"in a comment, lines after it", "x 1\n// a \x1A b\ny 1\n", "x 2\n// a \x1A b\ny 2\n",
       a_note + b_note},
      {"after a note of its own", "x A\r\n\x1A\r\ny 1\r\n", "x B\n\x1A\ny 2\n", a_note + b_note},
      {"the last byte", "x 1\ny 1\n\x1A", "x 2\ny 2\n\x1A", ""},
      {"the last byte of a read, more after it", "x 1\n" + read_end.substr(4) + "\x1A\ny 1\n",
       "x 2\n" + read_end.substr(4) + "\ny 2\n", a_note},
      {"the last byte of a read and of the scene", "x 1\n" + read_end.substr(4) + "\x1A",
       "x 2\n" + read_end.substr(4), ""},
      {"in the end scene only", "x 1\ny 1\nz 1\n", "x 2\ny 2\x1A\nz 2\n", b_note},
  };
  dir.write("list.txt", "a.pov b.pov o.pov");
  const std::vector<std::string> forms[] = {{"list.txt"}, {"-q", "a.pov", "b.pov"}};
  for (const auto& row : rows) {
    for (const std::vector<std::string>& form : forms) {
      // The same run on the scenes as they are read: up to the 0x1A.
      dir.write("a.pov", row.a.substr(0, row.a.find('\x1A')));
      dir.write("b.pov", row.b.substr(0, row.b.find('\x1A')));
      Outcome cut = run(form);
      const std::string cut_output = dir.read("o.pov");
      dir.write("a.pov", row.a);
      dir.write("b.pov", row.b);
      Outcome r = run(form);
      EXPECT_EQ(r.output, cut.output) << row.name;
      EXPECT_EQ(dir.read("o.pov"), cut_output) << row.name;
      std::string errors = cut.errors;
      std::size_t summary = errors.rfind('\n', errors.size() - 2) + 1;
      EXPECT_EQ(r.errors, errors.insert(summary, row.notes)) << row.name << ", " << form[0];
    }
  }
}

// s, n times.
std::string times(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// A note names a token as the scene holds it: cut at 40 bytes only
// between two UTF-8 characters, a number written with an exponent whole,
// a name whole, and a count of one in the singular.
TEST_F(RunTest, NotesNameTokensWhole) {
  const std::string switches = "the line switches at clock 0.5\n";
  std::string e19;
  for (int i = 0; i < 19; ++i) e19 += "\xC3\xA9";  // é, two bytes
  static const struct {
    std::string start, end;
    std::string note;  // after "scenetween: a.pov:1: b.pov:1: "
  } rows[] = {
      // 41-byte tokens of characters the tokenizer does not know, '!' or
      // ';' and 20 é: the cut at 40 falls inside the last é
      {"color !" + e19 + "\xC3\xA9\n", "color ;" + e19 + "\xC3\xA9\n",
       "!" + e19 + "... and ;" + e19 + "... are not numbers; the line switches at clock 0.5\n"},
      {"x\n", "x 1\n",
       "1 token against 2; from here the rest of both scenes is aligned line with line\n"},
      // numbers written with an exponent, whole
      {"x 1.0e+7\n", "x 2.0e+7\n", "1.0e+7 and 2.0e+7 are not numbers; " + switches},
      {"x 3e+2 9\n", "x 3e+4 9\n", "3e+2 and 3e+4 are not numbers; " + switches},
      {"y 1.0e7\n", "y 1.0e8\n", "1.0e7 and 1.0e8 are not numbers; " + switches},
      {"z 1.5e-3\n", "z 1.5e-4\n", "1.5e-3 and 1.5e-4 are not numbers; " + switches},
      {"w 2E4 q\n", "w 3E4 q\n", "2E4 and 3E4 are not numbers; " + switches},
      // a line too long to keep its tokens, read token by token
      {std::string(20000, ' ') + "v 1e5\n", std::string(20000, ' ') + "v 2e5\n",
       "1e5 and 2e5 are not numbers; " + switches},
      // not an exponent: a name's digits, and a variable named e
      {"t T_Wood1 e 5\n", "t T_Wood10 e 5\n", "T_Wood1 and T_Wood10 are not numbers; " + switches},
      // a name whole, which the tokenizer parts at its digits: where the
      // lines part at the name's first word, at its digits, or at a token
      // of another kind; a name ends where its characters do (P1 of P1.x)
      {"texture { T_Copper_2B }\n", "texture { T_Brass_3B }\n",
       "T_Copper_2B and T_Brass_3B are not numbers; " + switches},
      {"color Gray20 x\n", "color Gray80 x\n", "Gray20 and Gray80 are not numbers; " + switches},
      {"x <P1.x, 2>\n", "x <P2.x, 3>\n", "P1 and P2 are not numbers; " + switches},
      {"x a_1 b\n", "x a_ c d\n", "a_1 and c are tokens of different kinds; " + switches},
      {"x 12abc\n", "x 12abd\n", "abc and abd are not numbers; " + switches},
      // in a long line, a name of more tokens than the walk keeps at hand
      {std::string(20000, ' ') + "v " + times("a1", 17) + "\n",
       std::string(20000, ' ') + "v " + times("a1", 16) + "a2\n",
       times("a1", 17) + " and " + times("a1", 16) + "a2 are not numbers; " + switches},
  };
  dir.write("list.txt", "a.pov b.pov o.pov\n");
  for (const auto& row : rows) {
    dir.write("a.pov", row.start);
    dir.write("b.pov", row.end);
    Outcome r = run({"list.txt"});
    std::string first = r.errors.substr(0, r.errors.find('\n') + 1);
    EXPECT_EQ(first, "scenetween: a.pov:1: b.pov:1: " + row.note) << row.start;
  }
}

}  // namespace
}  // namespace scenetween

// The command-line form: which arguments enter it, and how they are read.
#include "app/command_line.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/identifiers.hpp"

namespace scenetween {
namespace {

// Puts a program name in front, because both functions under test take argv[0] first:
// command_line_form looks at args[1], and walk_arguments starts at index 1. Without it the first
// real argument would go unread. An empty row becomes a list of one, a run without arguments.
std::vector<std::string> with_program(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"scenetween"};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

// Labels a failed row. The brackets show where each argument ends and keep an empty one visible:
// {"-o", ""} gives "[-o][]".
std::string joined(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args) s += "[" + a + "]";
  return s;
}

// The two answers exists can give, fixed so that no row depends on the files of the machine.
// command_line_form asks only about args[1], and only when it begins with '-', so one constant
// answer per row is enough.
bool exists_none(const char*) { return false; }
bool exists_all(const char*) { return true; }

// Two paths lead to true, and exists_all closes the first, so those rows test the count of names
// alone. The count comes from walk_arguments with keep_going set: in "a.pov --bogus b.pov" the
// unknown option is passed over and both names count, while in "list.txt -o x.pov" the walk takes
// x.pov as the value of -o, which leaves one name and the list-file form.
TEST(CommandLine, EnteredByTwoNamesOrAFirstArgumentThatBeginsWithAMinusAndNamesNoFile) {
  static const struct {
    std::vector<std::string> args;
    bool (*exists)(const char*);
    bool form;
  } rows[] = {
      {{"-o", "o.pov", "a.pov", "b.pov"}, exists_none, true},
      {{"--help"}, exists_none, true},
      {{"-"}, exists_none, true},
      {{"--help"}, exists_all, false},  // a file named --help is a list file
      {{"-x"}, exists_all, false},
      {{"list.txt"}, exists_none, false},
      {{"list.txt", "--help"}, exists_none, false},
      // two names are the command-line form, wherever the options stand
      {{"a.pov", "b.pov"}, exists_all, true},
      {{"a.pov", "b.pov", "-o", "x.pov"}, exists_all, true},
      {{"a.pov", "--output", "x.pov", "b.pov"}, exists_all, true},
      {{"a.pov", "--bogus", "b.pov"}, exists_all, true},
      {{"a.pov", "b.pov", "c.pov"}, exists_all, true},
      {{"--", "a.pov", "b.pov"}, exists_all, true},
      // one name, whatever else: a list file
      {{"list.txt", "-o", "x.pov"}, exists_all, false},
      {{"list.txt", "--output", "x.pov"}, exists_all, false},
      {{"list.txt", "-qo", "x.pov"}, exists_all, false},
      {{"list.txt", "--at", "0,1"}, exists_all, false},
      {{"-list.txt", "--output", "x.pov"}, exists_all, false},  // a file named -list.txt
      {{""}, exists_none, false},
      {{}, exists_none, false},
  };
  for (const auto& row : rows)
    EXPECT_EQ(command_line_form(with_program(row.args), row.exists), row.form) << joined(row.args);
}

// Rows for each way an option can get its value. In "-qo o.pov" the letter o ends its word, so the
// next argument is the value; in "-oo.pov" the rest of the word is. The value is taken whatever it
// looks like, hence "-x.pov" as an output, and a second -o overwrites the first. "--verb" is long
// enough to tell verbose from version.
TEST(CommandLine, GoodCommandLines) {
  using K = CommandLine::Kind;
  // Rows are filled by position, so the order of these fields is part of the table. Trailing
  // fields that a row omits take the defaults below, which is why most rows stop early.
  static const struct {
    std::vector<std::string> args;
    K kind;
    const char* start = "a.pov";
    const char* end = "b.pov";
    // Null means that no -o was given, which the parser keeps apart from an empty name: the first
    // leaves has_output false, the second is a usage error.
    const char* output = nullptr;  // none
    bool quiet = false;
    bool verbose = false;
  } rows[] = {
      {{"-o", "o.pov", "a.pov", "b.pov"}, K::run, "a.pov", "b.pov", "o.pov"},
      {{"a.pov", "-o", "o.pov", "b.pov"}, K::run, "a.pov", "b.pov", "o.pov"},
      {{"a.pov", "b.pov", "-o", "o.pov"}, K::run, "a.pov", "b.pov", "o.pov"},
      {{"--output=o.pov", "a.pov", "b.pov"}, K::run, "a.pov", "b.pov", "o.pov"},
      {{"--output", "o.pov", "a.pov", "b.pov"}, K::run, "a.pov", "b.pov", "o.pov"},
      {{"--out=o.pov", "a.pov", "b.pov"}, K::run, "a.pov", "b.pov", "o.pov"},
      {{"--o", "o.pov", "a.pov", "b.pov"}, K::run, "a.pov", "b.pov", "o.pov"},
      {{"-oo.pov", "a.pov", "b.pov"}, K::run, "a.pov", "b.pov", "o.pov"},
      {{"-qo", "o.pov", "a.pov", "b.pov"}, K::run, "a.pov", "b.pov", "o.pov", true},
      {{"-o", "-x.pov", "a.pov", "b.pov"}, K::run, "a.pov", "b.pov", "-x.pov"},
      {{"-o", "first.pov", "-o", "o.pov", "a.pov", "b.pov"}, K::run, "a.pov", "b.pov", "o.pov"},
      {{"-q", "a.pov", "b.pov"}, K::run, "a.pov", "b.pov", nullptr, true},
      {{"--quiet", "a.pov", "b.pov"}, K::run, "a.pov", "b.pov", nullptr, true},
      {{"--qu", "a.pov", "b.pov"}, K::run, "a.pov", "b.pov", nullptr, true},
      {{"-v", "a.pov", "b.pov"}, K::run, "a.pov", "b.pov", nullptr, false, true},
      {{"a.pov", "--verbose", "b.pov"}, K::run, "a.pov", "b.pov", nullptr, false, true},
      {{"--verb", "a.pov", "b.pov"}, K::run, "a.pov", "b.pov", nullptr, false, true},
      {{"-qvo", "o.pov", "a.pov", "b.pov"}, K::run, "a.pov", "b.pov", "o.pov", true, true},
      // "--" ends the options: names that begin with '-' after it
      {{"--", "-a.pov", "-b.pov"}, K::run, "-a.pov", "-b.pov"},
      {{"-o", "o.pov", "--", "-a.pov", "--help"}, K::run, "-a.pov", "--help", "o.pov"},
      {{"-q", "--", "--", "b.pov"}, K::run, "--", "b.pov", nullptr, true},
      {{"-", "b.pov"}, K::run, "-", "b.pov"},  // a lone '-' is a name
      // --help and --version where they stand, whatever follows
      {{"--help"}, K::help},
      {{"-h"}, K::help},
      {{"--he"}, K::help},
      {{"-qh"}, K::help},
      {{"-help"}, K::help},  // -h, and the rest is not read
      {{"--help", "--bogus"}, K::help},
      {{"-o", "o.pov", "a.pov", "--help"}, K::help},
      {{"--version"}, K::version},
      {{"--vers", "a.pov"}, K::version},
      {{"--version", "--help"}, K::version},
  };
  for (const auto& row : rows) {
    CommandLine c = parse_command_line(with_program(row.args));
    EXPECT_EQ(c.kind, row.kind) << joined(row.args) << ": " << c.error;
    // For help and version the parser returns before it copies the operands into scenes, so the
    // names stay empty even for "-o o.pov a.pov --help", and the row's default names would not
    // match.
    if (row.kind != K::run) continue;
    EXPECT_EQ(c.scenes[0], row.start) << joined(row.args);
    EXPECT_EQ(c.scenes[1], row.end) << joined(row.args);
    EXPECT_EQ(c.has_output, row.output != nullptr) << joined(row.args);
    // A std::string must not be compared with a null pointer, so the name is checked only where
    // the row has one.
    if (row.output) {
      EXPECT_EQ(c.output, row.output) << joined(row.args);
    }
    EXPECT_EQ(c.quiet, row.quiet) << joined(row.args);
    EXPECT_EQ(c.verbose, row.verbose) << joined(row.args);
    // No row here gives --at, --ease or --clock, so the timing must come through with its
    // defaults.
    EXPECT_FALSE(c.timing.shaped) << joined(row.args);
    EXPECT_EQ(c.timing.clock, "clock") << joined(row.args);
  }
}

// Errors come from three stages, and the earliest wins. The walk reports malformed options; act
// reports bad values through take_value and stops the walk, so "--ease=fast --help" never reaches
// --help; the operands and empty names are checked last. That is why "--output=" passes the walk,
// having a value, and is refused only after both scenes are found.
TEST(CommandLine, UsageErrors) {
  static const struct {
    std::vector<std::string> args;
    // The whole message, compared exactly, so a change of wording in the parser needs the same
    // change here. An unknown option is quoted without its "=value", but a prefix that was
    // resolved appears under its full name: "--he=x" is reported as '--help'.
    const char* error;
  } rows[] = {
      {{}, "missing START and END scenes"},
      {{"-q"}, "missing START and END scenes"},
      {{"-o", "o.pov", "a.pov"}, "missing END scene after 'a.pov'"},
      {{"-q", "a.pov", "b.pov", "c.pov"}, "extra operand 'c.pov'"},
      {{"--bogus"}, "unrecognized option '--bogus'"},
      {{"--bogus=1", "a.pov", "b.pov"}, "unrecognized option '--bogus'"},
      {{"--outputs=o.pov"}, "unrecognized option '--outputs'"},
      {{"--Help"}, "unrecognized option '--Help'"},
      {{"-V"}, "invalid option -- 'V'"},
      {{"-qx", "a.pov", "b.pov"}, "invalid option -- 'x'"},
      {{"-o"}, "option requires an argument -- 'o'"},
      {{"a.pov", "b.pov", "--output"}, "option '--output' requires an argument"},
      {{"--at"}, "option '--at' requires an argument"},
      {{"--quiet=yes", "a.pov", "b.pov"}, "option '--quiet' doesn't allow an argument"},
      {{"--verbose=1", "a.pov", "b.pov"}, "option '--verbose' doesn't allow an argument"},
      {{"--ver", "a.pov", "b.pov"},
       "option '--ver' is ambiguous; possibilities: '--verbose' '--version'"},
      {{"--he=x"}, "option '--help' doesn't allow an argument"},
      {{"--=x"}, "unrecognized option '--=x'"},
      {{"--output=", "a.pov", "b.pov"}, "the output's name is empty"},
      {{"-o", "", "a.pov", "b.pov"}, "the output's name is empty"},
      {{"", "b.pov"}, "the start scene's name is empty"},
      {{"a.pov", ""}, "the end scene's name is empty"},
      // a usage error before --help wins
      {{"--bogus", "--help"}, "unrecognized option '--bogus'"},
      {{"--ease=fast", "--help"},
       "invalid argument 'fast' for '--ease': give linear, in, out or in-out"},
  };
  for (const auto& row : rows) {
    CommandLine c = parse_command_line(with_program(row.args));
    EXPECT_EQ(c.kind, CommandLine::usage_error) << joined(row.args);
    EXPECT_EQ(c.error, row.error) << joined(row.args);
  }
}

TEST(CommandLine, AtEaseAndClockValues) {
  // The defaults match those of Timing except shaped, which is true here because most rows give
  // --at or --ease. For "--at=0,1" and "--ease=linear" shaped is the only sign that the option was
  // read, since the values equal the defaults. The --clock rows must leave it false.
  static const struct {
    const char* option;
    float t0 = 0, t1 = 1;
    Ease ease = Ease::linear;
    const char* clock = "clock";
    bool shaped = true;
  } good[] = {
      {"--at=0.25,0.75", 0.25f, 0.75f},
      {"--at=-1,+2.5", -1.0f, 2.5f},
      {"--at=.5,1.", 0.5f, 1.0f},
      {"--at=0,1"},
      {"--at=0.1,0.7", 0.1f, 0.7f},
      {"--a=007,8", 7.0f, 8.0f},
      {"--ease=linear"},
      {"--ease=in", 0, 1, Ease::in},
      {"--ease=out", 0, 1, Ease::out},
      {"--ease=in-out", 0, 1, Ease::in_out},
      {"--e=in", 0, 1, Ease::in},
      {"--clock=T", 0, 1, Ease::linear, "T", false},
      {"--clock=_t1", 0, 1, Ease::linear, "_t1", false},
      {"--clock=Clock", 0, 1, Ease::linear, "Clock", false},
      {"--c=Shot_2", 0, 1, Ease::linear, "Shot_2", false},
      {"--clock=scenetween_clock", 0, 1, Ease::linear, "scenetween_clock", false},
  };
  // The longest name allowed: the parser refuses only sizes above identifier_max. The last row of
  // the bad table is the other side of the limit, 16 + 240 = 256 characters against 255.
  const std::string longest(identifier_max, 'T');
  CommandLine named = parse_command_line(with_program({"--clock=" + longest, "a.pov", "b.pov"}));
  EXPECT_EQ(named.timing.clock, longest) << named.error;
  for (const auto& row : good) {
    CommandLine c = parse_command_line(with_program({row.option, "a.pov", "b.pov"}));
    // Ends the test at the first row refused, since a usage error comes back in a fresh
    // CommandLine whose timing holds only defaults, and the comparisons below would mislead.
    ASSERT_EQ(c.kind, CommandLine::run) << row.option << ": " << c.error;
    // Exact equality is meant: read_decimal rounds to float, and the row holds the same float, so
    // 0.1 must give 0.1f and not the double nearest to 0.1.
    EXPECT_EQ(c.timing.t0, row.t0) << row.option;
    EXPECT_EQ(c.timing.t1, row.t1) << row.option;
    EXPECT_EQ(c.timing.ease, row.ease) << row.option;
    EXPECT_EQ(c.timing.clock, row.clock) << row.option;
    EXPECT_EQ(c.timing.shaped, row.shaped) << row.option;
  }

  const std::string two = ": give two decimals, T0,T1";
  // Begins with a space, not a colon, because it follows the quoted half of the value: "--at=0.5,"
  // splits into '0.5' and '', and the message names the whole value first and then the half at
  // fault.
  const std::string not_decimal = " is not a decimal (digits with at most one point)";
  const std::string order = ": T0 must be less than T1";
  const std::string shapes = ": give linear, in, out or in-out";
  const std::string own = ": one of POV-Ray's own words";
  const std::string not_name = ": not a POV-Ray identifier";
  // A std::string, unlike the option in the good table, because the 256-character row is put
  // together at run time.
  static const struct {
    std::string option;
    std::string error;
  } bad[] = {
      {"--at=0.5", "invalid argument '0.5' for '--at'" + two},
      {"--at=", "invalid argument '' for '--at'" + two},
      {"--at=0,1,2", "invalid argument '0,1,2' for '--at'" + two},
      {"--at=0.5,", "invalid argument '0.5,' for '--at': ''" + not_decimal},
      {"--at=,1", "invalid argument ',1' for '--at': ''" + not_decimal},
      {"--at=a,b", "invalid argument 'a,b' for '--at': 'a'" + not_decimal},
      {"--at=1e-1,1", "invalid argument '1e-1,1' for '--at': '1e-1'" + not_decimal},
      {"--at=0,1e-50", "invalid argument '0,1e-50' for '--at': '1e-50'" + not_decimal},
      {"--at=0x1,2", "invalid argument '0x1,2' for '--at': '0x1'" + not_decimal},
      {"--at=nan,1", "invalid argument 'nan,1' for '--at': 'nan'" + not_decimal},
      {"--at=inf,1", "invalid argument 'inf,1' for '--at': 'inf'" + not_decimal},
      {"--at= 0,1", "invalid argument ' 0,1' for '--at': ' 0'" + not_decimal},
      {"--at=1..2,3", "invalid argument '1..2,3' for '--at': '1..2'" + not_decimal},
      {"--at=-,1", "invalid argument '-,1' for '--at': '-'" + not_decimal},
      {"--at=.,1", "invalid argument '.,1' for '--at': '.'" + not_decimal},
      {"--at=0,1e40", "invalid argument '0,1e40' for '--at': '1e40'" + not_decimal},
      {"--at=0,1000000000000000000000000000000000000000", "invalid argument "
       "'0,1000000000000000000000000000000000000000' for '--at': "
       "'1000000000000000000000000000000000000000' is beyond the range of POV-Ray's clock"},
      {"--at=0,0.00000000000000000000000000000000000000000000000001", "invalid argument "
       "'0,0.00000000000000000000000000000000000000000000000001' for '--at': "
       "'0.00000000000000000000000000000000000000000000000001' is below the precision of "
       "POV-Ray's clock"},
      {"--at=1,0", "invalid argument '1,0' for '--at'" + order},
      {"--at=0.5,0.5", "invalid argument '0.5,0.5' for '--at'" + order},
      // one value in single precision
      {"--at=0.1,0.100000001", "invalid argument '0.1,0.100000001' for '--at'" + order},
      {"--ease=fast", "invalid argument 'fast' for '--ease'" + shapes},
      {"--ease=In", "invalid argument 'In' for '--ease'" + shapes},
      {"--ease=in_out", "invalid argument 'in_out' for '--ease'" + shapes},
      {"--ease=", "invalid argument '' for '--ease'" + shapes},
      {"--clock=clock", "invalid argument 'clock' for '--clock'" + own},
      {"--clock=x", "invalid argument 'x' for '--clock'" + own},
      {"--clock=t", "invalid argument 't' for '--clock'" + own},
      {"--clock=u", "invalid argument 'u' for '--clock'" + own},
      {"--clock=pi", "invalid argument 'pi' for '--clock'" + own},
      {"--clock=frame_number", "invalid argument 'frame_number' for '--clock'" + own},
      {"--clock=declare", "invalid argument 'declare' for '--clock'" + own},
      {"--clock=2x", "invalid argument '2x' for '--clock'" + not_name},
      {"--clock=", "invalid argument '' for '--clock'" + not_name},
      {"--clock=a-b", "invalid argument 'a-b' for '--clock'" + not_name},
      {"--clock=T ", "invalid argument 'T ' for '--clock'" + not_name},
      {"--clock=\xC3\xA9", "invalid argument '\xC3\xA9' for '--clock'" + not_name},
      {"--clock=AAAAAAAAAAAAAAAA" + std::string(240, 'A'),
       "invalid argument 'AAAAAAAAAAAAAAAA...' for '--clock': longer than the 255 characters of "
       "a POV-Ray identifier"},
  };
  // The rows also fix the order of the checks. For --at the commas are counted first, then T0 is
  // read, then T1, then the two are compared, so "a,b" complains of 'a' alone. "1e-1" fails on its
  // letter before any conversion. The long row of zeros is finite as a double but not as a float,
  // and the tiny fraction is nonzero as a double but not a normal float. For --clock the length
  // comes first, and the message shows only 16 characters and "...".
  for (const auto& row : bad) {
    CommandLine c = parse_command_line(with_program({row.option, "a.pov", "b.pov"}));
    EXPECT_EQ(c.kind, CommandLine::usage_error) << row.option;
    EXPECT_EQ(c.error, row.error) << row.option;
  }
}

// Tests the two checks behind --clock directly. The parser asks reserved_word before
// user_identifier, so a reserved word is reported as such and not as a malformed name.
TEST(Identifiers, ReservedWordsAndTheScenesOwnNames) {
  for (const char* word : {"clock", "x", "y", "z", "t", "u", "v", "pi", "true", "on", "sphere",
                           "declare", "version", "clock_delta", "image_width", "b_spline"})
    EXPECT_TRUE(reserved_word(word)) << word;
  // Near misses of reserved words: another case ("Pi", "T"), a longer word ("clocks", "x2") or a
  // reserved word inside a name ("scenetween_clock"). The match must be on the whole word and
  // respect case. Both checks are needed, as --clock takes a name only if it passes both.
  for (const char* name : {"T", "Clock", "scenetween_clock", "_", "_x", "x2", "Pi", "clocks",
                           "spheres", "T0"}) {
    EXPECT_FALSE(reserved_word(name)) << name;
    EXPECT_TRUE(user_identifier(name)) << name;
  }
}

}  // namespace
}  // namespace scenetween

// The command-line form, read as GNU getopt_long reads a command line (a
// parser of its own: the same options and messages on every platform, and
// no state kept between calls).
#include "app/command_line.hpp"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "app/identifiers.hpp"

namespace scenetween {
namespace {

enum class Option { output, at, ease, clock, quiet, verbose, help, version };

struct LongOption {
  std::string_view name;
  Option option;
  bool takes_value;
};

constexpr LongOption long_options[] = {
    {"output", Option::output, true}, {"at", Option::at, true},
    {"ease", Option::ease, true},     {"clock", Option::clock, true},
    {"quiet", Option::quiet, false},  {"verbose", Option::verbose, false},
    {"help", Option::help, false},    {"version", Option::version, false},
};

// text in quotes, as the messages name what was given.
std::string quoted(std::string_view text) {
  std::string s = "'";
  s += text;
  s += '\'';
  return s;
}

std::string bad_value(std::string_view value, std::string_view option, std::string_view why) {
  return "invalid argument " + quoted(value) + " for " + quoted(option) + ": " +
         std::string(why);
}

// Reads a decimal as --at takes it (an optional sign, digits with at most
// one point among them, and nothing else) into value as POV-Ray's
// single-precision clock holds it; what is wrong with it, or empty.
std::string read_decimal(std::string_view text, float& value) {
  std::size_t i = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
  std::size_t digits = 0, points = 0, others = 0;
  for (std::size_t k = i; k < text.size(); ++k) {
    if (text[k] >= '0' && text[k] <= '9') ++digits;
    else if (text[k] == '.') ++points;
    else ++others;
  }
  if (digits == 0 || points > 1 || others > 0)
    return quoted(text) + " is not a decimal (digits with at most one point)";
  // from_chars takes no '+'.
  std::string_view number = text.substr(text[0] == '+' ? 1 : 0);
  double exact;
  std::from_chars(number.data(), number.data() + number.size(), exact);
  value = static_cast<float>(exact);
  if (!std::isfinite(value)) return quoted(text) + " is beyond the range of POV-Ray's clock";
  if (exact != 0 && !std::isnormal(value))
    return quoted(text) + " is below the precision of POV-Ray's clock";
  return {};
}

// Sets timing from the text of an option's value; the message of what is
// wrong with it, or empty.
std::string take_value(Option option, std::string_view value, CommandLine& c) {
  Timing& t = c.timing;
  switch (option) {
    case Option::output:
      c.output = value;
      c.has_output = true;
      return {};
    case Option::at: {
      std::size_t comma = value.find(',');
      if (comma == value.npos || value.find(',', comma + 1) != value.npos)
        return bad_value(value, "--at", "give two decimals, T0,T1");
      float t0, t1;
      std::string why = read_decimal(value.substr(0, comma), t0);
      if (why.empty()) why = read_decimal(value.substr(comma + 1), t1);
      if (!why.empty()) return bad_value(value, "--at", why);
      // Compared as the clock holds them: 0.1 and 0.100000001 are one.
      if (!(t0 < t1)) return bad_value(value, "--at", "T0 must be less than T1");
      t.t0 = t0;
      t.t1 = t1;
      t.shaped = true;
      return {};
    }
    case Option::ease: {
      static constexpr std::pair<std::string_view, Ease> eases[] = {
          {"linear", Ease::linear}, {"in", Ease::in}, {"out", Ease::out}, {"in-out", Ease::in_out}};
      for (const auto& [name, ease] : eases) {
        if (value != name) continue;
        t.ease = ease;
        t.shaped = true;
        return {};
      }
      return bad_value(value, "--ease", "give linear, in, out or in-out");
    }
    case Option::clock:
      if (value.size() > identifier_max)
        return bad_value(std::string(value.substr(0, 16)) + "...", "--clock",
                         "longer than the " + std::to_string(identifier_max) +
                             " characters of a POV-Ray identifier");
      if (reserved_word(value)) return bad_value(value, "--clock", "one of POV-Ray's own words");
      if (!user_identifier(value)) return bad_value(value, "--clock", "not a POV-Ray identifier");
      t.clock = value;
      return {};
    default:
      return {};
  }
}

CommandLine usage_error(std::string message) {
  CommandLine c;
  c.kind = CommandLine::usage_error;
  c.error = std::move(message);
  return c;
}

// The long option that name, a whole name or a prefix, stands for; null
// with the message when there is none or more than one.
const LongOption* find_long(std::string_view name, std::string_view arg, std::string& error) {
  const LongOption* found = nullptr;
  std::string candidates;
  int matches = 0;
  for (const LongOption& o : long_options) {
    if (o.name == name) return &o;
    if (o.name.substr(0, name.size()) != name) continue;
    found = &o;
    ++matches;
    candidates += " '--" + std::string(o.name) + "'";
  }
  if (matches == 1) return found;
  if (matches == 0) error = "unrecognized option " + quoted(arg);
  else error = "option " + quoted(arg) + " is ambiguous; possibilities:" + candidates;
  return nullptr;
}

// Walks args (argv[0] first) as getopt_long reads them: each option with
// its value goes to act(option, value), which returns false to stop, and
// each name to name(text). Returns the first usage error, or empty; with
// keep_going, an error is passed over and the walk goes on.
template <class Act, class Name>
std::string walk_arguments(const std::vector<std::string>& args, Act act, Name name,
                           bool keep_going) {
  std::string first_error;
  auto fail = [&](std::string error) {
    if (first_error.empty()) first_error = std::move(error);
    return keep_going;
  };
  bool options_end = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (options_end || arg.size() < 2 || arg[0] != '-') {
      name(arg);
    } else if (arg == "--") {
      options_end = true;
    } else if (arg[1] == '-') {
      std::string_view body = arg.substr(2);
      std::size_t eq = body.find('=');
      std::string error;
      std::string_view long_name = body.substr(0, eq);
      const LongOption* o = long_name.empty()
                                ? nullptr
                                : find_long(long_name, arg.substr(0, 2 + long_name.size()), error);
      if (long_name.empty()) error = "unrecognized option " + quoted(arg);
      if (!o) {
        if (!fail(error)) return first_error;
        continue;
      }
      std::string option = "--" + std::string(o->name);
      std::string_view value;
      if (eq != body.npos) {
        if (!o->takes_value) {
          if (!fail("option " + quoted(option) + " doesn't allow an argument")) return first_error;
          continue;
        }
        value = body.substr(eq + 1);
      } else if (o->takes_value) {
        if (i + 1 == args.size()) {
          fail("option " + quoted(option) + " requires an argument");
          return first_error;
        }
        value = args[++i];
      }
      if (!act(o->option, value)) return first_error;
    } else {
      // Short options, joined or not; -o takes the rest of the word, or
      // the next one.
      for (std::size_t k = 1; k < arg.size(); ++k) {
        char letter = arg[k];
        Option option;
        if (letter == 'o') option = Option::output;
        else if (letter == 'q') option = Option::quiet;
        else if (letter == 'v') option = Option::verbose;
        else if (letter == 'h') option = Option::help;
        else if (!fail("invalid option -- " + quoted(arg.substr(k, 1)))) return first_error;
        else continue;
        std::string_view value;
        if (option == Option::output) {
          if (k + 1 < arg.size()) {
            value = arg.substr(k + 1);
          } else {
            if (i + 1 == args.size()) {
              fail("option requires an argument -- 'o'");
              return first_error;
            }
            value = args[++i];
          }
          k = arg.size();
        }
        if (!act(option, value)) return first_error;
      }
    }
  }
  return first_error;
}

}  // namespace

bool command_line_form(const std::vector<std::string>& args, bool (*exists)(const char*)) {
  if (args.size() < 2) return false;
  if (!args[1].empty() && args[1][0] == '-' && !exists(args[1].c_str())) return true;
  std::size_t names = 0;
  walk_arguments(
      args, [](Option, std::string_view) { return true; },
      [&names](std::string_view) { ++names; }, true);
  return names >= 2;
}

CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine c;
  std::vector<std::string_view> operands;
  // Acts on an option; false with c set to what ends the reading.
  auto act = [&c](Option option, std::string_view value) {
    if (option == Option::help || option == Option::version) {
      c.kind = option == Option::help ? CommandLine::help : CommandLine::version;
      return false;
    }
    if (option == Option::quiet) {
      c.quiet = true;
      return true;
    }
    if (option == Option::verbose) {
      c.verbose = true;
      return true;
    }
    std::string error = take_value(option, value, c);
    if (error.empty()) return true;
    c = usage_error(std::move(error));
    return false;
  };
  std::string error = walk_arguments(
      args, act, [&operands](std::string_view name) { operands.push_back(name); }, false);
  if (!error.empty()) return usage_error(std::move(error));
  if (c.kind != CommandLine::run) return c;
  if (operands.empty()) return usage_error("missing START and END scenes");
  if (operands.size() == 1) return usage_error("missing END scene after " + quoted(operands[0]));
  if (operands.size() > 2) return usage_error("extra operand " + quoted(operands[2]));
  if (operands[0].empty()) return usage_error("the start scene's name is empty");
  if (operands[1].empty()) return usage_error("the end scene's name is empty");
  if (c.has_output && c.output.empty()) return usage_error("the output's name is empty");
  c.scenes[0] = operands[0];
  c.scenes[1] = operands[1];
  return c;
}

}  // namespace scenetween

// The expression of a pair of numbers, read back as POV-Ray reads it: its
// numbers parsed to the nearest doubles, its operators evaluated in the
// written order in doubles, at clock 0 and at clock 1.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "morph/clock.hpp"
#include "morph/merged_line.hpp"
#include "morph/number.hpp"

namespace scenetween {
namespace {

// The expression put_expression writes for tokens a and b, with their
// printed forms as the merge finds them.
std::string written(const std::string& a, const std::string& b, bool plus,
                    const ClockText& clock) {
  char a_buf[number_text_max], b_buf[number_text_max];
  std::string_view as, bs;
  printed_token_numbers(a, a_buf, b, b_buf, as, bs);
  std::string s(expression_room(a.size(), b.size()) + clock.extra_room(), '\0');
  char* end = clock.standard ? put_expression(s.data(), a, as, b, bs, plus, clock)
                             : put_expression<true>(s.data(), a, as, b, bs, plus, clock);
  s.resize(static_cast<std::size_t>(end - s.data()));
  return s;
}

// An expression taken apart: its numbers as written, and which form.
struct Parts {
  std::string a, b;
  bool blend = false;  // a*(1-clock)+b*clock
  bool ok = false;
};

std::string join(std::initializer_list<std::string_view> parts) {
  std::string s;
  for (std::string_view p : parts) s += p;
  return s;
}

bool take(std::string_view& s, std::string_view t) {
  if (s.substr(0, t.size()) != t) return false;
  s.remove_prefix(t.size());
  return true;
}

// A minus, then digits and a point.
std::string take_number(std::string_view& s) {
  std::size_t n = s.find_first_not_of(".0123456789", s.substr(0, 1) == "-");
  std::string number(s.substr(0, n));
  s.remove_prefix(number.size());
  return number;
}

// " (a+(b-a)*name) " or " (a*(1-name)+b*name) ", after a '+' with plus.
Parts parse(std::string_view s, bool plus, const std::string& name) {
  Parts p;
  if (plus && !take(s, "+")) return p;
  if (!take(s, " (")) return p;
  p.a = take_number(s);
  if (take(s, join({"*(1-", name, ")+"}))) {
    p.blend = true;
    p.b = take_number(s);
    p.ok = take(s, join({"*", name, ") "})) && s.empty();
  } else if (take(s, "+(")) {
    p.b = take_number(s);
    p.ok = take(s, join({"-", p.a, ")*", name, ") "})) && s.empty();
  }
  return p;
}

double read(const std::string& number) { return std::strtod(number.c_str(), nullptr); }

// The expression's value at clock, as POV-Ray computes it (no step fused).
double value(const Parts& p, double clock) {
  double a = read(p.a), b = read(p.b);
  if (p.blend) {
    double rest = 1 - clock;
    double from = a * rest, to = b * clock;
    return from + to;
  }
  double step = (b - a) * clock;
  return a + step;
}

// Bit for bit; a zero of either sign for a zero, as the expression writes
// no zero with a minus.
bool same(double x, double y) {
  if (x == 0 && y == 0) return true;
  return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y);
}

// Checks the expression of a and b: at clock 0 it is a, at clock 1 b, and
// the usual form stands wherever that is exact.
void check(const std::string& a, const std::string& b, bool plus, const ClockText& clock,
           const std::string& name) {
  std::string text = written(a, b, plus, clock);
  Parts p = parse(text, plus, name);
  ASSERT_TRUE(p.ok) << a << " -> " << b << ": " << text;
  double x = read(a), y = read(b);
  ASSERT_TRUE(same(value(p, 0), x)) << a << " -> " << b << ": " << text << " at 0 is "
                                    << value(p, 0);
  ASSERT_TRUE(same(value(p, 1), y)) << a << " -> " << b << ": " << text << " at 1 is "
                                    << value(p, 1);
  double step = y - x;
  bool usual_exact = x + step == y;
  ASSERT_EQ(p.blend, !usual_exact) << a << " -> " << b << ": " << text;
}

const ClockText named("T", {});
const ClockText long_named("a_clock_name_longer_than_the_end_block_holds", {});

void check_all_clocks(const std::string& a, const std::string& b) {
  for (bool plus : {false, true}) {
    check(a, b, plus, standard_clock(), "clock");
    check(a, b, plus, named, "T");
    check(a, b, plus, long_named, "a_clock_name_longer_than_the_end_block_holds");
  }
}

TEST(Expression, HandCases) {
  const std::string zeros(308, '0');
  static const struct {
    std::string a, b;
  } cases[] = {
      {"0.82", "0.3"}, {"0.3", "0.82"}, {"0.1", "0.7"}, {"0.7", "0.1"},
      {"0.820000", "0.300000"},  // printed as they stand
      {"-0.820000", "-0.300000"}, {"0.820000", "-0.300000"}, {"-1.500000", "2.250000"},
      {"9.999999", "0.000001"}, {"0.000001", "9.999999"},
      {"0.00001", "0.00003"}, {"0.0000019787", "-0.0000019787"}, {"0.00001", "3"},
      {"0.000000000000000000000000000001", "0.3"},
      {"54.88", "-60"}, {"1000000", "0.1"}, {"123456789.5", "0.3"},
      {"9007199254740993", "0.1"},  // above 2^53: the library's parser
      {"123456789012345678901", "0.5"}, {"0.1234567890123456789012345", "0.7"},
      {"0", "0.3"}, {"0.3", "0"}, {"-0", "0.3"}, {"0.3", "-0"}, {"-0.0", "0"},
      {"0.000000", "0.3"}, {".5", "7."}, {"007.25", "0.1234567"},
      // b-a beyond the range of doubles
      {join({"1", zeros}), join({"-1", zeros})}, {join({"-1", zeros}), join({"1", zeros})},
      {join({"17", zeros.substr(1)}), join({"-17", zeros.substr(1)})}, {join({"1", zeros}), "0.5"},
      // below the range of normal doubles
      {join({"0.", std::string(320, '0'), "1"}), "0.3"},
      {"0.3", join({"0.", std::string(400, '0'), "1"})},
  };
  for (const auto& c : cases) check_all_clocks(c.a, c.b);
}

// Decimals of 0 to 9 digits before the point and 0 to 8 after, and the
// printed forms "-d.dddddd" and "-ddddddddd.dddddd", in random pairs.
TEST(Expression, RandomPairs) {
  std::mt19937_64 rng(20270104);
  auto digits = [&](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('0' + rng() % 10);
    return s;
  };
  auto number = [&] {
    std::string s = rng() % 3 == 0 ? "-" : "";
    if (rng() % 3 == 0) return join({s, digits(1), ".", digits(6)});
    // The printed form with up to nine digits before the point.
    if (rng() % 3 == 0)
      return join({s, std::to_string(1 + rng() % 9), digits(rng() % 8), ".", digits(6)});
    std::size_t whole = rng() % 10, decimals = rng() % 9;
    if (whole == 0 && decimals == 0) whole = 1;
    s += digits(whole);
    if (decimals > 0 || rng() % 2) s += join({".", digits(decimals)});
    return s;
  };
  int blends = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string a = number(), b = number();
    check_all_clocks(a, b);
    if (HasFatalFailure()) return;
    blends += parse(written(a, b, false, standard_clock()), false, "clock").blend;
  }
  // Both forms are met often.
  EXPECT_GT(blends, 1000);
  EXPECT_LT(blends, 19000);
}

}  // namespace
}  // namespace scenetween

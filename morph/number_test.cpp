#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "morph/number.hpp"

namespace scenetween {
namespace {

std::string format(double v) {
  char buf[number_text_max];
  return std::string(buf, format_number(v, buf));
}

// Exact reference: the C library prints the decimal expansion of a double
// exactly, and with as many decimals as its last bit needs it does not
// round; round that to six decimals, halves away from zero.
std::string reference(double v) {
  if (v == 0) return "0.000000";
  int decimals = std::clamp(52 - std::ilogb(v), 7, 1074);
  static char buf[1500];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(v));
  std::string s = buf;
  std::size_t point = s.find('.');
  bool up = s[point + 7] >= '5';
  s.resize(point + 7);
  for (std::size_t i = s.size(); up && i-- > 0;) {
    if (s[i] == '.') continue;
    if (s[i] == '9') {
      s[i] = '0';
    } else {
      ++s[i];
      up = false;
    }
  }
  if (up) s.insert(s.begin(), '1');
  return (v < 0 ? "-" : "") + s;
}

TEST(Number, Parse) {
  static const struct {
    std::string text;
    double value;
  } good[] = {
      {"1", 1},           {"-.5", -0.5},     {".5", 0.5},
      {"1.", 1},          {"1.0", 1},        {"-0", -0.0},
      {"007", 7},         {"54.88", 54.88},  {"-1.25", -1.25},
      {"0." + std::string(400, '0') + "1", 0},  // too small: zero
  };
  for (const auto& c : good) {
    double v = 12345;
    EXPECT_TRUE(parse_number(c.text, v)) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
    ExactNumber n;
    EXPECT_TRUE(exact_number(c.text, n)) << c.text;
  }
  static const std::string bad[] = {
      "",   "-",    ".",      "-.",   "1-2", "1.2.3",
      "--1", "+1",  "1e5",   " 1",   "1 ",  "1" + std::string(400, '0'),
  };
  for (const auto& text : bad) {
    double v;
    EXPECT_FALSE(parse_number(text, v)) << text;
    ExactNumber n;
    EXPECT_FALSE(exact_number(text, n)) << text;
  }
}

TEST(Number, Format) {
  static const struct {
    double value;
    const char* text;
  } cases[] = {
      {2, "2.000000"},          {0.5, "0.500000"},
      {-1.25, "-1.250000"},     {0.1, "0.100000"},
      {0.0, "0.000000"},        {-0.0, "0.000000"},
      {-0.0000001, "-0.000000"}, {0.0078125, "0.007813"},  // a tie: away from 0
      {-0.0078125, "-0.007813"}, {2.5 / 1048576 / 4, "0.000001"},
      {54.88, "54.880000"},     {0.99999949, "0.999999"},
      {1e15 + 0.5, "1000000000000000.500000"},
      {123456789012345678.0, "123456789012345680.000000"},
      {DBL_TRUE_MIN, "0.000000"}, {-DBL_TRUE_MIN, "-0.000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(format(c.value), c.text) << c.text;
  // Large values print with all their exact digits.
  for (double v : {1e22, 1e23, 3.0e38, 1e300, -DBL_MAX, 0x1p75, 0x1p74})
    EXPECT_EQ(format(v), reference(v)) << v;
}

TEST(Number, FormatMatchesExactReference) {
  std::mt19937_64 rng(20261222);
  std::uniform_int_distribution<int> scale(-30, 60);
  auto check = [](double v) { ASSERT_EQ(format(v), reference(v)) << v; };
  for (int i = 0; i < 200000; ++i) {
    // Random bit patterns over every exponent, and values of the sizes
    // that occur in scenes.
    double v;
    std::uint64_t bits = rng();
    std::memcpy(&v, &bits, sizeof v);
    if (std::isfinite(v)) check(v);
    check(std::ldexp(static_cast<double>(rng() >> 11), scale(rng) - 53));
    // The only exact halves of a sixth decimal are the odd multiples of
    // 1/128; they and their neighbours.
    double tie = static_cast<double>(2 * (rng() % (1ull << 44)) + 1) / 128;
    for (double t : {tie, -tie, std::nextafter(tie, 0), std::nextafter(tie, 1e300)})
      check(t);
  }
}

TEST(Number, TokenTextPrintsAsItsValue) {
  // The digit-copying path must agree with parse and print on every text.
  std::mt19937_64 rng(7);
  const char digits[] = "0123456789";
  for (int i = 0; i < 300000; ++i) {
    std::string t;
    if (rng() % 3 == 0) t += '-';
    int whole = static_cast<int>(rng() % 13), frac = static_cast<int>(rng() % 10);
    bool zeros = rng() % 4 == 0;  // runs of zeros: -0, 0.000, 000.5
    for (int d = 0; d < whole; ++d) t += zeros ? '0' : digits[rng() % 10];
    if (rng() % 5 != 0) t += '.';
    for (int d = 0; d < frac; ++d) t += zeros && d < frac - 1 ? '0' : digits[rng() % 10];
    // Now and then a byte that is not allowed, some just outside the digits.
    if (rng() % 50 == 0) t.insert(rng() % (t.size() + 1), 1, "-.x/:\xb0"[rng() % 6]);
    char got[number_text_max];
    std::size_t len = format_token_number(t, got);
    char buf[number_text_max];
    ASSERT_EQ(printed_token_number(t, buf), std::string_view(got, len)) << t;
    double v;
    if (parse_number(t, v)) {
      ASSERT_EQ(std::string(got, len), format(v)) << t;
    } else {
      ASSERT_EQ(len, 0u) << t;
    }
  }
}

TEST(Number, BothAtOnceAgreesWithOneAtATime) {
  // Texts near the printed form "-d.dddddd" and "-ddddddddd.dddddd":
  // every byte now and then one of its neighbours, the point moved, a
  // minus or none, lengths 7 to 18.
  std::mt19937_64 rng(11);
  const char near[] = "0123456789.-/:,x \xb0";
  auto text = [&] {
    std::string t = rng() % 2 ? "-" : "";
    const std::uint64_t whole[] = {10, 100, 1000000, 1000000000};
    t += std::to_string(rng() % whole[rng() % 4]) + "." + std::to_string(100000 + rng() % 900000);
    if (rng() % 8 == 0) t = "-0.000000";
    std::size_t changes = rng() % 3;
    for (std::size_t c = 0; c < changes; ++c) {
      switch (rng() % 3) {
        case 0: t[rng() % t.size()] = near[rng() % (sizeof near - 1)]; break;
        case 1: t.insert(rng() % (t.size() + 1), 1, near[rng() % (sizeof near - 1)]); break;
        default: if (t.size() > 1) t.erase(rng() % t.size(), 1);
      }
    }
    return t;
  };
  for (int i = 0; i < 200000; ++i) {
    std::string a = text(), b = text();
    unsigned want = static_cast<unsigned>(detail::printed_as_it_stands(a)) |
                    static_cast<unsigned>(detail::printed_as_it_stands(b)) << 1;
    ASSERT_EQ(detail::printed_as_they_stand(a, b), want) << a << " " << b;
    char a_buf[number_text_max], b_buf[number_text_max];
    std::string_view as, bs;
    printed_token_numbers(a, a_buf, b, b_buf, as, bs);
    char buf[number_text_max];
    ASSERT_EQ(as, printed_token_number(a, buf)) << a;
    ASSERT_EQ(bs, printed_token_number(b, buf)) << b;
  }
}

// The value an expression's check reads from a number: the double strtod
// gives (a zero's sign as the expression writes it), from the quick
// division as from the library's parser; and the printed form's value
// read eight bytes at once.
TEST(Number, ExactValueIsTheNearestDouble) {
  std::mt19937_64 rng(5);
  auto digits = [&](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('0' + rng() % 10);
    return s;
  };
  // The exact form as a plain split of the text writes it.
  auto exact_form = [](std::string t) {
    bool minus = t[0] == '-';
    if (minus) t.erase(0, 1);
    std::size_t point = std::min(t.find('.'), t.size());
    std::string whole = t.substr(0, point);
    std::string decimals = point < t.size() ? t.substr(point + 1) : "";
    bool zero = t.find_first_of("123456789") == std::string::npos;
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    if (decimals.size() < 6) decimals.resize(6, '0');
    std::string s = minus && !zero ? "-" : "";
    s += whole.empty() ? "0" : whole;
    s += '.';
    s += decimals;
    return s;
  };
  auto check = [&](const std::string& t) {
    ExactNumber n;
    ASSERT_TRUE(exact_number(t, n)) << t;
    std::string form = n.minus ? "-" : "";
    form += n.whole;
    form += '.';
    form += n.decimals;
    form.append(n.zeros, '0');
    ASSERT_EQ(form, exact_form(t)) << t;
    double v = 12345, want = std::strtod(t.c_str(), nullptr);
    if (want == 0) want = n.minus ? -0.0 : 0.0;
    ASSERT_TRUE(exact_value(n, t, v)) << t;
    ASSERT_EQ(std::memcmp(&v, &want, sizeof v), 0) << t << ": " << v << " for " << want;
    if (detail::printed_as_it_stands(t)) {
      double p = detail::printed_value(t.data(), t.size());
      ASSERT_EQ(std::memcmp(&p, &want, sizeof p), 0) << t << ": " << p << " for " << want;
    }
  };
  static const std::string cases[] = {
      "0.82", "0.3", "-0", "-0.000", "0", ".5", "7.", "007.25", "9007199254740992",
      "9007199254740993", "9007199254740993.0", "123456789012345678901",
      "0.1234567890123456789012", "0.12345678901234567890123", "1" + std::string(22, '0'),
      "1" + std::string(308, '0'), "0." + std::string(320, '0') + "1",
      "-0." + std::string(400, '0') + "1", "9.999999", "-9.999999", "0.000001", "-1.500000",
  };
  for (const std::string& t : cases) check(t);
  for (int i = 0; i < 200000; ++i) {
    std::string t = rng() % 3 == 0 ? "-" : "";
    if (rng() % 3 == 0) {
      t += digits(1);
      t += '.';
      t += digits(6);
    } else {
      std::size_t whole = rng() % 20, decimals = rng() % 26;
      if (whole + decimals == 0) whole = 1;
      t += digits(whole);
      if (decimals > 0 || rng() % 2) {
        t += '.';
        t += digits(decimals);
      }
    }
    check(t);
    if (HasFatalFailure()) return;
  }
}

// The printed form, one to nine digits before the point: which texts have
// it, and their values read from the digits, as strtod reads them.
TEST(Number, PrintedForm) {
  static const char* const good[] = {
      "0.000000", "1.500000", "-1.500000", "12.345678", "-12.345678", "-99.999999",
      "100.000001", "-123.456789", "1234.567890", "-98765.432100", "123456.789012",
      "-1234567.000001", "12345678.123456", "-12345678.123456", "123456789.999999",
      "999999999.999999", "-0.000001", "10.000000",
  };
  static const char* const bad[] = {
      "-0.000000", "00.000000", "012.345678", "-012.345678", "-00.000001",
      "1234567890.000000",  // ten digits
      "-123456789.000000",  // seventeen bytes
      "10.00000", "10.0000000", ".500000", "-.500000", "5.", "12", "1a.000000", "1-.000000",
      "12.34567x", "12,345678", "--1.000000", "1.2.34567", "12.3456 8", "+12.345678",
  };
  for (std::string_view t : good) {
    ASSERT_TRUE(detail::printed_as_it_stands(t)) << t;
    char buf[number_text_max];
    ASSERT_EQ(std::string_view(buf, format_token_number(t, buf)), t) << t;
    double v = detail::printed_value(t.data(), t.size());
    double want = std::strtod(std::string(t).c_str(), nullptr);
    ASSERT_EQ(std::memcmp(&v, &want, sizeof v), 0) << t << ": " << v << " for " << want;
  }
  for (std::string_view t : bad) ASSERT_FALSE(detail::printed_as_it_stands(t)) << t;
}

// The quick path's test of two numbers printed as they stand, read from
// their digits, against glides_exactly of their values as strtod reads
// them.
TEST(Number, PrintedPairGlides) {
  std::mt19937_64 rng(17);
  auto printed = [&] {
    std::string t = rng() % 2 ? "-" : "";
    std::size_t whole = 1 + rng() % (t.empty() ? 9 : 8);
    t += static_cast<char>((whole > 1 ? '1' : '0') + rng() % (whole > 1 ? 9 : 10));
    for (std::size_t i = 1; i < whole; ++i) t += static_cast<char>('0' + rng() % 10);
    t += '.';
    for (int i = 0; i < 6; ++i) t += static_cast<char>('0' + rng() % 10);
    if (t == "-0.000000") t = "0.000000";  // not printed as it stands
    return t;
  };
  int glides = 0;
  for (int i = 0; i < 200000; ++i) {
    std::string a = printed(), b = printed();
    if (i < 4) a = i % 2 ? "9.999999" : "-0.000001";
    ASSERT_TRUE(detail::printed_as_it_stands(a) && detail::printed_as_it_stands(b)) << a << b;
    bool want = glides_exactly(std::strtod(a.c_str(), nullptr), std::strtod(b.c_str(), nullptr));
    ASSERT_EQ(detail::printed_pair_glides(a, b), want) << a << " -> " << b;
    glides += want;
  }
  EXPECT_GT(glides, 100000);
  EXPECT_LT(glides, 190000);
}

}  // namespace
}  // namespace scenetween

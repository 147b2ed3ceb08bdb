// Exact decimal printing of doubles. A double is m * 2^e with m < 2^53;
// for e < 0 the value times 10^6 is m * 10^6 / 2^-e, and m * 10^6 < 2^73
// fits 128 bits, so rounding to six decimals is one shift and one compare.
// Integers too wide for 128 bits take a slow exact path.
#include "morph/number.hpp"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

namespace scenetween {
namespace {

__extension__ typedef unsigned __int128 u128;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The decimal number pattern, the whole text.
bool is_decimal(std::string_view t) {
  std::size_t i = 0, n = t.size();
  if (i < n && t[i] == '-') ++i;
  std::size_t int_digits = 0, frac_digits = 0;
  while (i < n && is_digit(t[i])) ++i, ++int_digits;
  if (i < n && t[i] == '.') {
    ++i;
    while (i < n && is_digit(t[i])) ++i, ++frac_digits;
  }
  return i == n && int_digits + frac_digits > 0;
}

char* put_u64(char* p, std::uint64_t v) {
  return std::to_chars(p, p + 20, v).ptr;
}

char* put_u128(char* p, u128 v) {
  constexpr std::uint64_t e19 = 10000000000000000000ull;
  if (v <= UINT64_MAX) return put_u64(p, static_cast<std::uint64_t>(v));
  p = put_u128(p, v / e19);
  char digits[20];
  char* end = put_u64(digits, static_cast<std::uint64_t>(v % e19));
  std::size_t len = static_cast<std::size_t>(end - digits);
  std::memset(p, '0', 19 - len);
  std::memcpy(p + 19 - len, digits, len);
  return p + 19;
}

// m * 2^e in decimal, for any e >= 0: base 10^9 limbs, least first.
char* put_big(char* p, std::uint64_t m, int e) {
  constexpr std::uint32_t base = 1000000000;
  std::vector<std::uint32_t> limbs;
  for (; m; m /= base) limbs.push_back(static_cast<std::uint32_t>(m % base));
  while (e > 0) {
    int step = e < 29 ? e : 29;  // a limb times 2^29 fits 64 bits
    e -= step;
    std::uint64_t carry = 0;
    for (auto& limb : limbs) {
      std::uint64_t x = (std::uint64_t{limb} << step) + carry;
      limb = static_cast<std::uint32_t>(x % base);
      carry = x / base;
    }
    for (; carry; carry /= base)
      limbs.push_back(static_cast<std::uint32_t>(carry % base));
  }
  p = put_u64(p, limbs.back());
  for (std::size_t i = limbs.size() - 1; i-- > 0;) {
    char digits[20];
    char* end = put_u64(digits, limbs[i]);
    std::size_t len = static_cast<std::size_t>(end - digits);
    std::memset(p, '0', 9 - len);
    std::memcpy(p + 9 - len, digits, len);
    p += 9;
  }
  return p;
}

}  // namespace

bool parse_number(std::string_view text, double& value) {
  if (!is_decimal(text)) return false;
  const char* first = text.data();
  const char* last = first + text.size();
  auto r = std::from_chars(first, last, value, std::chars_format::fixed);
  if (r.ec == std::errc()) return true;
  // Out of range: too large if a digit other than 0 stands before the
  // point, else too small, which rounds to zero.
  for (const char* p = first; p < last && *p != '.'; ++p)
    if (*p >= '1' && *p <= '9') return false;
  value = 0.0;
  return true;
}

std::size_t format_number(double v, char* out) {
  std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
  bool negative = bits >> 63;
  int exp_field = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  int e;
  if (exp_field == 0) {
    e = -1074;
  } else {
    m |= std::uint64_t{1} << 52;
    e = exp_field - 1075;
  }

  char* p = out;
  if (m == 0) {
    std::memcpy(p, "0.000000", 8);
    return 8;
  }
  if (negative) *p++ = '-';

  if (e >= 0) {
    if (e <= 74)
      p = put_u128(p, u128{m} << e);
    else
      p = put_big(p, m, e);
    std::memcpy(p, ".000000", 7);
    return static_cast<std::size_t>(p + 7 - out);
  }

  // Round m * 10^6 / 2^k to an integer, halves away from zero.
  unsigned k = static_cast<unsigned>(-e);
  u128 scaled = u128{m} * 1000000u;
  u128 q = 0;
  if (k < 128) {
    q = scaled >> k;
    u128 rest = scaled & ((u128{1} << k) - 1);
    if (rest >= (u128{1} << (k - 1))) ++q;
  }
  // With k >= 1 the value is below 2^53, so the whole part fits 64 bits.
  std::uint64_t whole, frac;
  if (q <= UINT64_MAX) {
    auto q64 = static_cast<std::uint64_t>(q);
    whole = q64 / 1000000u;
    frac = q64 % 1000000u;
  } else {
    whole = static_cast<std::uint64_t>(q / 1000000u);
    frac = static_cast<std::uint64_t>(q % 1000000u);
  }
  p = put_u64(p, whole);
  *p++ = '.';
  for (int i = 5; i >= 0; --i) {
    p[i] = static_cast<char>('0' + frac % 10);
    frac /= 10;
  }
  return static_cast<std::size_t>(p + 6 - out);
}

bool exact_number(std::string_view text, ExactNumber& n) {
  // One pass: the sign, the whole digits, the point, the decimals, with
  // the integer of all the digits (which wraps past 19 digits, unused then).
  const char* p = text.data();
  const char* const end = p + text.size();
  const bool negative = p < end && *p == '-';
  p += negative;
  std::uint64_t digits = 0;
  while (p < end && *p == '0') ++p;
  const char* const whole = p;
  for (; p < end && is_digit(*p); ++p) digits = digits * 10 + static_cast<unsigned>(*p - '0');
  const char* const whole_end = p;
  const char* decimals = p;
  if (p < end && *p == '.') {
    decimals = ++p;
    for (; p < end && is_digit(*p); ++p) digits = digits * 10 + static_cast<unsigned>(*p - '0');
  }
  if (p != end) return false;
  const std::size_t whole_size = static_cast<std::size_t>(whole_end - whole);
  const std::size_t decimals_size = static_cast<std::size_t>(end - decimals);
  // No digit at all: neither whole (leading zeros included) nor decimals.
  if (whole_end == text.data() + negative && decimals_size == 0) return false;
  // A double reaches 1.8e308: only a longer whole part can lie beyond it.
  double value;
  if (whole_size > 300 && !parse_number(text, value)) return false;
  n.decimals = std::string_view(decimals, decimals_size);
  n.whole = whole_size ? std::string_view(whole, whole_size) : std::string_view("0");
  n.digits = digits;
  bool zero = whole_size == 0 && (n.whole.size() + decimals_size <= 19
                                      ? digits == 0
                                      : n.decimals.find_first_not_of('0') == n.decimals.npos);
  n.minus = shows_minus(negative, !zero);
  n.zeros = decimals_size < 6 ? 6 - decimals_size : 0;
  return true;
}

bool detail::parsed_value(const ExactNumber& n, std::string_view text, double& v) {
  if (!text.empty() && text[0] == '-') text.remove_prefix(1);
  const char* last = text.data() + text.size();
  auto r = std::from_chars(text.data(), last, v, std::chars_format::fixed);
  if (r.ec == std::errc() && r.ptr == last) {
    if (n.minus) v = -v;
    return true;
  }
  // Out of range: a value below 10^-324, under half the least double, is
  // zero (with its sign) as POV-Ray reads it. For anything else, say none.
  if (n.whole != "0" || n.decimals.find_first_not_of('0') < 324) return false;
  v = n.minus ? -0.0 : 0.0;
  return true;
}

std::size_t detail::format_parsed(std::string_view text, char* out) {
  double v;
  return parse_number(text, v) ? format_number(v, out) : 0;
}

}  // namespace scenetween

// Exact decimal printing of doubles. A double is m * 2^e with m < 2^53;
// for e < 0 the value times 10^6 is m * 10^6 / 2^-e, and m * 10^6 < 2^73
// fits 128 bits, so rounding to six decimals is one shift and one compare.
// Integers too wide for 128 bits take a slow exact path.
//
// A decimal x with at most 6 decimals and at most 9 digits before the point
// needs no arithmetic at all: the double nearest x is within |x| * 2^-53 of
// it, far less than half a unit of the sixth decimal, so it prints as x.
#include "morph/number.hpp"

#include "scene/bytes.hpp"
#include "scene/writer.hpp"

#include <algorithm>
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

namespace {

// What one scan of a number's text (after its sign) finds.
struct Scan {
  std::size_t point;  // where the point is, or the length without one
  bool nonzero;       // some digit is not '0'
};

using bytes::digit_bytes;
using bytes::highs;
using bytes::load8;
using bytes::ones;

std::uint64_t point_bytes(std::uint64_t x) { return bytes::equal_bytes(x, '.'); }

// Checks one word of the scan: every byte a digit or a point, and
// returns the point bytes; false when a byte is something else.
bool scan_word(std::uint64_t x, std::uint64_t& points) {
  if ((x & highs) != 0) return false;
  points = point_bytes(x);
  return (digit_bytes(x) | points) == highs;
}

// Whether a digit of word x, point bytes aside, is not '0'.
bool nonzero_digits(std::uint64_t x, std::uint64_t points) {
  return ((x ^ '0' * ones) & ~((points >> 7) * 0xFF)) != 0;
}

// The scan for 4 to 16 bytes, as one or two words; false when a byte is
// neither a digit nor a point, or there is more than one point.
// Little-endian: the first byte is the lowest; unused bytes read as '0'.
bool scan_words(const char* p, std::size_t n, Scan& scan) {
  if (n <= 8) {
    std::uint64_t x;
    if (n == 8) {
      x = load8(p);
    } else {
      std::uint32_t a, b;
      std::memcpy(&a, p, 4);
      std::memcpy(&b, p + n - 4, 4);
      x = (a | static_cast<std::uint64_t>(b) << (8 * (n - 4))) | ('0' * ones) << (8 * n);
    }
    std::uint64_t pl;
    if (!scan_word(x, pl) || (pl & (pl - 1)) != 0) return false;
    scan.point = pl ? static_cast<std::size_t>(std::countr_zero(pl)) / 8 : n;
    scan.nonzero = nonzero_digits(x, pl);
    return true;
  }
  std::uint64_t lo = load8(p);
  std::uint64_t hi = load8(p + n - 8) >> (8 * (16 - n));  // bytes 8 to n-1
  if (n < 16) hi |= ('0' * ones) << (8 * (n - 8));
  std::uint64_t pl, ph;
  if (!scan_word(lo, pl) || !scan_word(hi, ph)) return false;
  if ((pl & (pl - 1)) != 0 || (ph & (ph - 1)) != 0 || (pl != 0 && ph != 0)) return false;
  scan.point = pl   ? static_cast<std::size_t>(std::countr_zero(pl)) / 8
               : ph ? 8 + static_cast<std::size_t>(std::countr_zero(ph)) / 8
                    : n;
  scan.nonzero = nonzero_digits(lo, pl) || nonzero_digits(hi, ph);
  return true;
}

// The same scan, a byte at a time, for any length.
bool scan_bytes(const char* p, std::size_t n, Scan& scan) {
  scan.point = n;
  unsigned nonzero = 0;
  for (std::size_t i = 0; i < n; ++i) {
    auto d = static_cast<unsigned>(static_cast<unsigned char>(p[i]) - '0');
    if (d < 10) {
      nonzero |= d;
      continue;
    }
    if (p[i] != '.' || scan.point != n) return false;
    scan.point = i;
  }
  scan.nonzero = nonzero != 0;
  return true;
}

// The long numbers, through the double; out of the way of the short ones.
[[gnu::noinline]] std::size_t print_parsed(std::string_view text, char* out) {
  double v;
  return parse_number(text, v) ? format_number(v, out) : 0;
}

}  // namespace

std::size_t format_token_number(std::string_view text, char* out) {
  const char* p = text.data();
  std::size_t n = text.size();
  bool negative = n > 0 && *p == '-';
  if (negative) ++p, --n;
  Scan scan;
  if (!(n >= 4 && n <= 16 ? scan_words(p, n, scan) : scan_bytes(p, n, scan))) return 0;
  const char* whole = p;
  std::size_t whole_len = scan.point;
  const char* frac = p + scan.point + 1;
  std::size_t frac_len = scan.point < n ? n - scan.point - 1 : 0;
  if (whole_len == 0 && frac_len == 0) return 0;
  // Already in the printed form, as modellers export numbers: as it stands.
  if (frac_len == 6 && whole_len - 1 < 9 && (whole_len == 1 || *whole != '0') &&
      (scan.nonzero || !negative)) {
    copy_short(out, text.data(), text.size());
    return text.size();
  }
  if (whole_len > 1 && *whole == '0') {
    while (whole_len > 0 && *whole == '0') ++whole, --whole_len;
  }
  if (whole_len > 9 || frac_len > 6) return print_parsed(text, out);
  char* o = out;
  *o = '-';
  o += negative && scan.nonzero;  // zero prints without a sign
  if (whole_len == 0) {
    *o++ = '0';
  } else {
    copy_short(o, whole, whole_len);
    o += whole_len;
  }
  *o++ = '.';
  std::memcpy(o, "000000", 6);
  copy_short(o, frac, frac_len);
  return static_cast<std::size_t>(o + 6 - out);
}

}  // namespace scenetween

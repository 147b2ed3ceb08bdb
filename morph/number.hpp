// Numbers of a scene: parsing a Number token and printing with six decimals.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "scene/bytes.hpp"
#include "scene/chars.hpp"
#include "scene/writer.hpp"

namespace scenetween {

// Parses text as a decimal number: an optional minus, then digits with an
// optional point and optional digits, or a point and digits, and nothing
// else. False when text is not such a number or its value lies beyond the
// range of a double; values too small for a double become zero.
bool parse_number(std::string_view text, double& value);

// Room for any double printed by format_number.
constexpr std::size_t number_text_max = 330;

// Writes v as "%f" does, six digits after the point, with halves rounded
// away from zero and zero (-0 included) written without sign; returns the
// length. v must be finite. out must hold number_text_max bytes.
std::size_t format_number(double v, char* out);

// Whether the expression a+(b-a)*clock of the doubles a and b, evaluated as
// POV-Ray does, in doubles, is b at clock 1 and a at clock 0: where a+(b-a)
// is b. (Then b-a is finite, and a+(b-a)*0 is a.) Elsewhere the morph
// writes a*(1-clock)+b*clock, which is a and b exactly.
inline bool glides_exactly(double a, double b) { return a + (b - a) == b; }

// Writes the number of a Number token's text as format_number prints the
// value parse_number gives; 0 when parse_number refuses the text. Short
// decimals, the usual case, are printed from their digits directly, inline
// (below), since the morph loop prints two for every interpolation.
inline std::size_t format_token_number(std::string_view text, char* out);

// The short decimals, scanned eight bytes at a time. A decimal x with at
// most 6 decimals and at most 9 digits before the point needs no arithmetic:
// the double nearest x is within |x| * 2^-53 of it, far less than half a
// unit of the sixth decimal, so it prints as x.
namespace detail {

// What one scan of a number's text (after its sign) finds.
struct Scan {
  std::size_t point;  // where the point is, or the length without one
  bool nonzero;       // some digit is not '0'
};

using bytes::digit_bytes;
using bytes::highs;
using bytes::load8;
using bytes::ones;

inline std::uint64_t point_bytes(std::uint64_t x) { return bytes::equal_bytes(x, '.'); }

// Checks one word of the scan: every byte a digit or a point, and
// returns the point bytes; false when a byte is something else.
inline bool scan_word(std::uint64_t x, std::uint64_t& points) {
  if ((x & highs) != 0) return false;
  points = point_bytes(x);
  return (digit_bytes(x) | points) == highs;
}

// Whether a digit of word x, point bytes aside, is not '0'.
inline bool nonzero_digits(std::uint64_t x, std::uint64_t points) {
  return ((x ^ '0' * ones) & ~((points >> 7) * 0xFF)) != 0;
}

// The scan for 4 to 16 bytes, as one or two words; false when a byte is
// neither a digit nor a point, or there is more than one point.
// Little-endian: the first byte is the lowest; unused bytes read as '0'.
inline bool scan_words(const char* p, std::size_t n, Scan& scan) {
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
inline bool scan_bytes(const char* p, std::size_t n, Scan& scan) {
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

// The printed form "d.dddddd", "-ddd.dddddd": one to nine digits before
// the point, without a leading zero but for "0", six after it, a minus
// where the value is not zero, 8 to 16 bytes in all. Exported numbers take
// it most; such a text prints as it stands and is its own exact form.
struct PrintedForm {
  // The last eight bytes less "0.000000": the last whole digit's value, 0
  // at the point, the decimals' values.
  std::uint64_t last;
  // The whole digits before the last one, less '0', in the high bytes
  // (the first byte the highest digit), zeros before them; the minus, if
  // any, as a zero.
  std::uint64_t head;
  bool minus;
  bool first_right;  // no leading zero
};

// The words of text's printed form, where it is 8 to 16 bytes; whether
// its bytes are digits and a point where they must be is for the caller.
// Without a branch on the sign or the length, which are as likely one way
// as the other, so a branch on them would be mispredicted.
inline PrintedForm printed_words(const char* p, std::size_t n) {
  const bool minus = *p == '-';
  const std::size_t g = n - 8;  // the head's bytes, the minus's included
  // Each byte less its digit '0' or its point: 0 to 9 where a digit
  // stands, 0 where the point does.
  std::uint64_t last = load8(p + n - 8) ^ load8("0.000000");
  std::uint64_t x = load8(p) ^ (minus * std::uint64_t{'-' ^ '0'}) ^ ('0' * ones);
  // The g bytes up to the top, the others out (two shifts: none of 64).
  const unsigned shift = static_cast<unsigned>(32 - 4 * g);
  const bool first_right = !(g > minus) | (p[minus] != '0');
  return {last, x << shift << shift, minus, first_right};
}

// Whether text has the printed form; form is set when it has.
inline bool printed_form(std::string_view text, PrintedForm& form) {
  const std::size_t n = text.size();
  if (n - 8 > 8) {
    form = {};
    return false;
  }
  form = printed_words(text.data(), n);
  const std::uint64_t y = form.last, h = form.head;
  constexpr std::uint64_t high_nibbles = 0xF0F0F0F0F0F0F0F0ull, point = 0xFF00;
  bool below_ten = (((y | (y + 6 * ones)) | (h | (h + 6 * ones))) & high_nibbles) == 0;
  bool signed_right = !form.minus | ((y | h) != 0);
  return below_ten & ((y & point) == 0) & form.first_right & signed_right;
}

inline bool printed_as_it_stands(std::string_view text) {
  PrintedForm form;
  return printed_form(text, form);
}

// The long numbers, through the double; out of the way of the short ones.
std::size_t format_parsed(std::string_view text, char* out);

// The eight digits of x (the first byte the highest), each less '0'.
inline std::uint64_t eight_digits(std::uint64_t x) {
  x = x * 10 + (x >> 8);
  return (((x & 0x000000FF000000FF) * (100 + (1000000ull << 32)) +
           ((x >> 16) & 0x000000FF000000FF) * (1 + (10000ull << 32))) >> 32) & 0xFFFFFFFF;
}

// The value of a number in the printed form: the integer of its digits
// (15 at most, an exact double) over 10^6, which one division rounds to
// the double nearest it.
inline double printed_value(const PrintedForm& form) {
  // The units digit takes the point's byte: seven digits after a zero.
  std::uint64_t y = (form.last & ~std::uint64_t{0xFFFF}) | (form.last & 0xFF) << 8;
  double v = static_cast<double>(eight_digits(form.head) * 10000000 + eight_digits(y)) / 1e6;
  return form.minus ? -v : v;
}

inline double printed_value(const char* p, std::size_t n) {
  PrintedForm form;
  printed_form(std::string_view(p, n), form);
  return printed_value(form);
}

// printed_as_it_stands of a (bit 0) and of b (bit 1), and where both
// stand, whether their expression glides exactly (glides_exactly of their
// values). In vectors where the machine has SSE2: the quick path of a pair
// asks it of every two differing numbers.
[[gnu::always_inline]] inline unsigned printed_pair(std::string_view a, std::string_view b,
                                                   bool& glides) {
  const std::size_t na = a.size(), nb = b.size();
#if defined(__SSE2__)
  if (((na - 8) | (nb - 8)) <= 8) {
    const PrintedForm x = printed_words(a.data(), na), y = printed_words(b.data(), nb);
    const auto lanes = [](std::uint64_t hi, std::uint64_t lo) {
      return _mm_set_epi64x(static_cast<long long>(hi), static_cast<long long>(lo));
    };
    // Each number's two words, [last, head]: at most 9 where a digit must
    // stand, 0 where the point must.
    const __m128i va = lanes(x.head, x.last), vb = lanes(y.head, y.last);
    const __m128i limit = lanes(0x0909090909090909ll, 0x0909090909090009ll);
    const __m128i zero = _mm_setzero_si128();
    auto within = [&](__m128i v) {
      return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(v, limit), zero)) == 0xFFFF;
    };
    bool a_ok = within(va) & x.first_right & (!x.minus | ((x.last | x.head) != 0));
    bool b_ok = within(vb) & y.first_right & (!y.minus | ((y.last | y.head) != 0));
    // The digits' values: the last words' seven (units, point, decimals
    // in pairs: d0, d1 d2, d3 d4, d5 d6, then d0 d1 d2 and d3 d4 d5 d6) and
    // the heads' eight (in pairs, then fours), a's and b's side by side.
    const __m128i lasts = _mm_unpacklo_epi64(va, vb), heads = _mm_unpackhi_epi64(va, vb);
    const __m128i last_pairs = _mm_set_epi16(1, 10, 1, 10, 1, 10, 0, 1);
    const __m128i head_pairs = _mm_set1_epi32(0x0001000A);  // (10, 1)
    const __m128i hundreds = _mm_set1_epi32(0x00010064);    // (100, 1)
    const __m128i ten_thousands = _mm_set1_epi32(0x00012710);  // (10000, 1)
    auto fours = [&](__m128i v, __m128i pairs) {
      __m128i p = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(v, zero), pairs),
                                  _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), pairs));
      return _mm_madd_epi16(p, hundreds);
    };
    // a's last, b's last, a's head, b's head, as 32-bit numbers
    __m128i f = _mm_packs_epi32(fours(lasts, last_pairs), fours(heads, head_pairs));
    __m128i q = _mm_madd_epi16(f, ten_thousands);
    __m128d low = _mm_cvtepi32_pd(q), high = _mm_cvtepi32_pd(_mm_unpackhi_epi64(q, q));
    // head * 10^7 + last, each exact, over 10^6
    __m128d values = _mm_div_pd(_mm_add_pd(_mm_mul_pd(high, _mm_set1_pd(1e7)), low),
                                _mm_set1_pd(1e6));
    const auto sign = [](bool minus) { return static_cast<long long>(std::uint64_t{minus} << 63); };
    values = _mm_xor_pd(values, _mm_castsi128_pd(_mm_set_epi64x(sign(y.minus), sign(x.minus))));
    glides = glides_exactly(_mm_cvtsd_f64(values), _mm_cvtsd_f64(_mm_unpackhi_pd(values, values)));
    return static_cast<unsigned>(a_ok) | static_cast<unsigned>(b_ok) << 1;
  }
#endif
  PrintedForm x, y;
  unsigned stand = static_cast<unsigned>(printed_form(a, x)) |
                   static_cast<unsigned>(printed_form(b, y)) << 1;
  glides = stand == 3 && glides_exactly(printed_value(x), printed_value(y));
  return stand;
}

// printed_as_it_stands of a (bit 0) and of b (bit 1).
inline unsigned printed_as_they_stand(std::string_view a, std::string_view b) {
  bool glides;
  return printed_pair(a, b, glides);
}

// Whether the expression of a and b, both numbers in the printed form,
// glides exactly (glides_exactly of their values).
inline bool printed_pair_glides(std::string_view a, std::string_view b) {
  bool glides;
  printed_pair(a, b, glides);
  return glides;
}

}  // namespace detail

[[gnu::always_inline]] inline std::size_t format_token_number(std::string_view text, char* out) {
  if (detail::printed_as_it_stands(text)) {
    copy_short(out, text.data(), text.size());
    return text.size();
  }
  const char* p = text.data();
  std::size_t n = text.size();
  bool negative = n > 0 && *p == '-';
  if (negative) ++p, --n;
  detail::Scan scan;
  if (!(n >= 4 && n <= 16 ? detail::scan_words(p, n, scan) : detail::scan_bytes(p, n, scan))) return 0;
  const char* whole = p;
  std::size_t whole_len = scan.point;
  const char* frac = p + scan.point + 1;
  std::size_t frac_len = scan.point < n ? n - scan.point - 1 : 0;
  if (whole_len == 0 && frac_len == 0) return 0;
  // Already in the printed form, as modellers export numbers: as it stands.
  if (frac_len == 6 && whole_len - 1 < 9 && (whole_len == 1 || *whole != '0') &&
      shows_minus(negative, scan.nonzero) == negative) {
    copy_short(out, text.data(), text.size());
    return text.size();
  }
  if (whole_len > 1 && *whole == '0') {
    while (whole_len > 0 && *whole == '0') ++whole, --whole_len;
  }
  if (whole_len > 9 || frac_len > 6) return detail::format_parsed(text, out);
  char* o = out;
  *o = '-';
  o += shows_minus(negative, scan.nonzero);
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

// The printed text of a Number token's number, as format_token_number
// writes it: the token's own text when that prints as it stands, else
// written into buf (number_text_max bytes); empty when it is no number.
[[gnu::always_inline]] inline std::string_view printed_token_number(std::string_view text,
                                                                    char* buf) {
  if (detail::printed_as_it_stands(text)) return text;
  return std::string_view(buf, format_token_number(text, buf));
}

// printed_token_number of a and of b, into their own buffers.
[[gnu::always_inline]] inline void printed_token_numbers(std::string_view a, char* a_buf,
                                                         std::string_view b, char* b_buf,
                                                         std::string_view& as,
                                                         std::string_view& bs) {
  unsigned stand = detail::printed_as_they_stand(a, b);
  as = stand & 1 ? a : std::string_view(a_buf, format_token_number(a, a_buf));
  bs = stand & 2 ? b : std::string_view(b_buf, format_token_number(b, b_buf));
}

// The number of a Number token as an expression writes it, exactly as the
// token has it: a minus when the token has one and the value is not zero,
// the whole digits without leading zeros ("0" when there are none), a point
// and every decimal of the token, padded with zeros to six. The parts point
// into the token's text.
struct ExactNumber {
  bool minus = false;
  std::string_view whole, decimals;
  std::size_t zeros = 0;  // after the decimals
  // The integer of the whole digits and the decimals, without the point,
  // where they are 19 digits at most (whole.size() + decimals.size()).
  std::uint64_t digits = 0;

  std::size_t size() const { return minus + whole.size() + 1 + decimals.size() + zeros; }
};

// Splits a Number token's text into its ExactNumber; false when the text is
// no decimal number or its value lies beyond the range of a double, as
// parse_number refuses it.
bool exact_number(std::string_view text, ExactNumber& n);

namespace detail {
// exact_value through the library's parser.
bool parsed_value(const ExactNumber& n, std::string_view text, double& v);
}  // namespace detail

// The double nearest n, the ExactNumber of text, as POV-Ray reads the
// number: false where that cannot be told (a value below the range of
// normal doubles). Most decimals (up to 19 digits, so up to 18 decimals,
// and 2^53 at most without the point) are the integer of their digits over
// a power of ten, each an exact double, which one division rounds right;
// the others go through the library's parser.
inline bool exact_value(const ExactNumber& n, std::string_view text, double& v) {
  static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                                      1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13,
                                      1e14, 1e15, 1e16, 1e17, 1e18};
  const std::size_t decimals = n.decimals.size();  // with whole ("0" if none), 19 at most
  if (n.whole.size() + decimals > 19 || n.digits > std::uint64_t{1} << 53)
    return detail::parsed_value(n, text, v);
  v = static_cast<double>(n.digits) / powers[decimals];
  if (n.minus) v = -v;
  return true;
}

}  // namespace scenetween

// The vector scans, each against the byte loop it stands for, on generated
// texts that reach every path of the scan: every length up to a few of its
// steps, every place of the byte it looks for, and the bytes next to those.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "scene/blocks.hpp"
#include "scene/bytes.hpp"
#include "scene/tokens.hpp"

namespace scenetween {
namespace {

// The paths of find_block_byte: 64 bytes a step (AVX2), 32 and 16 (SSE2),
// then bytes; a hit in either half of a step, a second hit after the
// first, and bytes next to those sought (also with the high bit, or with
// the same low four bits) that are no hit; '{' and '}' only with braces.
TEST(Scans, FindBlockByte) {
  const std::string near = "')xzY.*?! $[] \x80\xa2\xa3\xa8\xf9\xaf\xfb\xfd\xff\x08O8io+-2;";
  for (bool braces : {false, true}) {
    const std::string sought = braces ? "(y/#\"{}" : "(y/#\"";
    const std::string near_here = braces ? near : near + "{}";
    for (std::size_t len = 0; len <= 200; ++len)
      for (std::size_t at = 0; at <= len; ++at)  // at len: no hit
        for (std::size_t h = 0; h < sought.size(); ++h)
          for (bool second : {false, true}) {
            char hit = sought[h];
            std::string text(len, ' ');
            for (std::size_t i = 0; i < len; ++i) text[i] = near_here[i * 7 % near_here.size()];
            if (at < len) text[at] = hit;
            if (second && at + 1 < len) text[len - 1] = sought[(h + 1) % sought.size()];
            const char* p = text.data();
            const char* want = p;
            while (want < p + len && sought.find(*want) == sought.npos) ++want;
            ASSERT_EQ(find_block_byte(p, p + len, braces) - p, want - p)
                << "length " << len << ", " << hit << " at " << at
                << (second ? ", and one after" : "") << (braces ? ", braces" : "");
          }
  }
}

// number_run_end and short_number_end: sixteen bytes a step, or the last
// sixteen of the text, or bytes; every byte value ending a run at every place.
TEST(Scans, NumberRuns) {
  const std::string digits = "0123456789.-";
  for (std::size_t n = 0; n <= 40; ++n)
    for (std::size_t at = 0; at <= n; ++at)  // at n: a run to the end
      for (int b = 0; b < 256; ++b) {
        if (at == n && b > 0) break;
        std::string text(n, '0');
        for (std::size_t i = 0; i < n; ++i) text[i] = digits[i * 5 % digits.size()];
        if (at < n) text[at] = static_cast<char>(b);
        const char* s = text.data();
        for (std::size_t i = 0; i <= at; ++i) {
          std::size_t want = i;
          while (want < n && classify_char(s[want]) == Number) ++want;
          std::size_t got = number_run_end(s, n, i);
          std::size_t got_short = short_number_end(s, n, i);
          std::size_t want_short = want - i < 16 ? want : no_short_run;
          if (got != want || got_short != want_short) {
            ADD_FAILURE() << "length " << n << ", byte " << b << " at " << at << ", from " << i
                          << ": run end " << got << " (" << want << "), short " << got_short
                          << " (" << want_short << ")";
            return;
          }
        }
      }
}

// common_prefix: eight bytes a step, then bytes; a difference in any bit of
// any byte, at every place.
TEST(Scans, CommonPrefix) {
  for (std::size_t n = 0; n <= 40; ++n)
    for (std::size_t at = 0; at <= n; ++at)  // at n: none
      for (int bit = 0; bit < 8; ++bit) {
        std::string a(n, 'x');
        for (std::size_t i = 0; i < n; ++i) a[i] = static_cast<char>(i * 37);
        std::string b = a;
        if (at < n) b[at] = static_cast<char>(b[at] ^ (1 << bit));
        std::size_t want = 0;
        while (want < n && a[want] == b[want]) ++want;
        ASSERT_EQ(bytes::common_prefix(a.data(), b.data(), n), want)
            << "length " << n << ", bit " << bit << " at " << at;
        if (at == n) break;
      }
}

// The bytes of a word that each marker finds, a byte at a time.
std::uint64_t marked(std::uint64_t x, bool (*is)(unsigned char)) {
  std::uint64_t m = 0;
  for (int i = 0; i < 8; ++i)
    if (is(static_cast<unsigned char>(x >> (8 * i)))) m |= std::uint64_t{0x80} << (8 * i);
  return m;
}

// The word markers and popcount64: every byte value at every place among
// neighbours that could carry or borrow into it, and random words. The
// markers for '.' and digits take bytes below 0x80 only.
TEST(Scans, WordMarkers) {
  auto check = [](std::uint64_t x) {
    ASSERT_EQ(bytes::zero_bytes(x), marked(x, [](unsigned char c) { return c == 0; }))
        << std::hex << x;
    ASSERT_EQ(bytes::popcount64(x), static_cast<unsigned>(std::popcount(x))) << std::hex << x;
    if ((x & bytes::highs) != 0) return;
    ASSERT_EQ(bytes::equal_bytes(x, '.'), marked(x, [](unsigned char c) { return c == '.'; }))
        << std::hex << x;
    ASSERT_EQ(bytes::equal_bytes(x, '\n'), marked(x, [](unsigned char c) { return c == '\n'; }))
        << std::hex << x;
    ASSERT_EQ(bytes::digit_bytes(x),
              marked(x, [](unsigned char c) { return c >= '0' && c <= '9'; }))
        << std::hex << x;
  };
  const unsigned char neighbours[] = {0,   1,   '\t', '\n', '\v', '-',  '.',
                                      '/', '0', '9',  ':',  0x7F, 0x80, 0xFF};
  for (int place = 0; place < 8; ++place)
    for (unsigned char n : neighbours)
      for (int v = 0; v < 256; ++v) {
        std::uint64_t x = n * bytes::ones;
        x &= ~(std::uint64_t{0xFF} << (8 * place));
        x |= static_cast<std::uint64_t>(v) << (8 * place);
        check(x);
      }
  std::mt19937_64 rng(5);
  for (int i = 0; i < 100000; ++i) {
    std::uint64_t x = 0;
    for (int b = 0; b < 8; ++b)
      x |= std::uint64_t{neighbours[rng() % sizeof neighbours]} << (8 * b);
    check(x);
    check(rng());
    check(rng() & ~bytes::highs);
  }
}

}  // namespace
}  // namespace scenetween

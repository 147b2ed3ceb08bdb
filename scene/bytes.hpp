// Eight bytes at a time, in the way of the C library's string functions:
// each helper marks the bytes of a word it finds with their high bit. The
// words are read little-endian, the first byte lowest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace scenetween::bytes {

constexpr std::uint64_t ones = 0x0101010101010101ull;
constexpr std::uint64_t highs = 0x8080808080808080ull;

inline std::uint64_t load8(const char* p) {
  std::uint64_t x;
  std::memcpy(&x, p, 8);
  return x;
}

// The bytes equal to c; the bytes of x must be below 0x80.
inline std::uint64_t equal_bytes(std::uint64_t x, char c) {
  std::uint64_t y = x ^ (static_cast<std::uint64_t>(c) * ones);
  return ~((y + 0x7F * ones) | y) & highs;
}

// Where the last byte c of p[0, n) stands, or n where there is none:
// memrchr where the C library has it (a vector loop), else a plain loop.
inline std::size_t last_byte(const char* p, std::size_t n, char c) {
#ifdef __GLIBC__
  const void* at = memrchr(p, c, n);
  return at ? static_cast<std::size_t>(static_cast<const char*>(at) - p) : n;
#else
  for (std::size_t i = n; i-- > 0;)
    if (p[i] == c) return i;
  return n;
#endif
}

// The bits set in x, without a library call on processors that lack an
// instruction for it.
inline unsigned popcount64(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555ull;
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<unsigned>((x * ones) >> 56);
}

// The length of the common prefix of a and b, n bytes at most, eight bytes
// a step.
inline std::size_t common_prefix(const char* a, const char* b, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x = load8(a + i) ^ load8(b + i);
    if (x != 0) return i + static_cast<std::size_t>(__builtin_ctzll(x)) / 8;
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// The zero bytes, for any bytes.
inline std::uint64_t zero_bytes(std::uint64_t x) {
  return ~(((x & ~highs) + ~highs) | x | ~highs);
}

// The bytes '0' to '9'; the bytes of x must be below 0x80.
inline std::uint64_t digit_bytes(std::uint64_t x) {
  return (x + 0x50 * ones) & ~(x + 0x46 * ones) & highs;
}

}  // namespace scenetween::bytes

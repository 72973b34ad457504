// SPDX-License-Identifier: MIT
#include "synth/windowtone/Turns.h"

namespace sorvel {
namespace {

using uint128 = unsigned __int128;

// The first 1280 bits of 1 / (2 pi) after the binary point, most significant first: word a holds
// floor(2^(64 (a + 1)) / (2 pi)) mod 2^64. Made with Machin's formula in Python integers:
//   def atan_inv(x, bits):
//       term = (1 << bits) // x; total = term; k = 1
//       while term:
//           term //= x * x; total += term // (2 * k + 1) * (-1) ** k; k += 1
//       return total
//   n = 1280 + 64; pi = 16 * atan_inv(5, n) - 4 * atan_inv(239, n)
//   bits = (1 << 2 * n) // (2 * pi) >> 64
//   words = [(bits >> 64 * (19 - a)) & (2**64 - 1) for a in range(20)]
// (and checked against a 1500-bit evaluation of 2^1280 / (2 pi) by an arbitrary-precision library).
constexpr uint64_t kInverseTwoPi[20] = {
    0x28be60db9391054a, 0x7f09d5f47d4d3770, 0x36d8a5664f10e410, 0x7f9458eaf7aef158,
    0x6dc91b8e909374b8, 0x01924bba82746487, 0x3f877ac72c4a69cf, 0xba208d7d4baed121,
    0x3a671c09ad17df90, 0x4e64758e60d4ce7d, 0x272117e2ef7e4a0e, 0xc7fe25fff7816603,
    0xfbcbc462d6829b47, 0xdb4d9fb3c9f2c26d, 0xd3d18fd9a797fa8b, 0x5d49eeb1faf97c5e,
    0xcf41ce7de294a4ba, 0x9afed7ec47e35742, 0x1580cc11bf1edaea, 0xfc33ef0826bd0d87,
};
constexpr int kTableBits = 64 * 20;

// floor(2^q / (2 pi)) mod 2^64: the 64 bits of 1 / (2 pi) ending at position q after the binary
// point (bits at positions 0 and before are zero, since 1 / (2 pi) < 1). q <= kTableBits.
uint64_t BitsEndingAt(int q) {
  if (q <= 0) return 0;
  const int word = (q - 1) / 64;
  const int shift = q - 64 * word;  // 1..64: the bits of `word` at and before q
  if (shift == 64) return kInverseTwoPi[word];
  const uint64_t before = word > 0 ? kInverseTwoPi[word - 1] << shift : 0;
  return before | kInverseTwoPi[word] >> (64 - shift);
}

}  // namespace

// s 2^e / (2 pi) = (integer) + s W 2^-192 + s rho 2^-192 with W = floor(2^(e+192) / (2 pi)) mod
// 2^192 and 0 <= rho < 1: the bits of 1 / (2 pi) worth 2^-e or more only add whole turns. So the
// fraction is (s W mod 2^192 + s rho) 2^-192, and keeping the top 128 bits of s W mod 2^192 leaves
// out less than 2^-128 + s 2^-192 < 2^-127.
Turns128 TurnsOf(uint64_t s, int e) {
  static_assert(kMaxTurnsExponent + 192 <= kTableBits);
  const uint128 p2 = uint128{s} * BitsEndingAt(e + 192);
  const uint128 p1 = uint128{s} * BitsEndingAt(e + 128);
  const uint64_t p0 = s * BitsEndingAt(e + 64);  // only its low word stays below one turn
  const uint128 middle = (p2 >> 64) + static_cast<uint64_t>(p1);
  return {.high = static_cast<uint64_t>(p1 >> 64) + p0 + static_cast<uint64_t>(middle >> 64),
          .low = static_cast<uint64_t>(middle)};
}

InverseTwoPiWindow InverseTwoPiBits(int e) {
  return {{BitsEndingAt(e + 192), BitsEndingAt(e + 128), BitsEndingAt(e + 64)}};
}

Turns128 NegatedTurns(Turns128 t) {
  const uint128 whole = (uint128{t.high} << 64) | t.low;
  const uint128 negated = -whole;
  return {.high = static_cast<uint64_t>(negated >> 64), .low = static_cast<uint64_t>(negated)};
}

}  // namespace sorvel

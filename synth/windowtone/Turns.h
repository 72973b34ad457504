// SPDX-License-Identifier: MIT
#pragma once
// Phases as fixed-point fractions of a turn (one period, 2 pi radians). An angle of any magnitude
// that a double or an extended product can hold reduces to its fraction of a turn exactly, by
// integer arithmetic on the bits of 1 / (2 pi); sums and integer multiples of such fractions then
// wrap modulo one turn without any rounding.

#include <cstdint>

namespace sorvel {

// A fraction of a turn, (high + low 2^-64) 2^-64, in [0, 1).
struct Turns128 {
  uint64_t high = 0;
  uint64_t low = 0;
};

// The largest exponent TurnsOf takes: beyond the 971 of the largest double, as far as its table of
// 1 / (2 pi) reaches.
inline constexpr int kMaxTurnsExponent = 1000;

// The fraction of a turn of s x 2^e radians, for 0 <= s < 2^53 and any e <= kMaxTurnsExponent,
// truncated: the exact fraction minus the result lies in [0, 2^-127) (modulo one turn).
Turns128 TurnsOf(uint64_t s, int e);

// The 192 bits of 1 / (2 pi) that the fraction of s x 2^e radians takes, for one exponent e <=
// kMaxTurnsExponent: words ending 192, 128 and 64 bits after the binary point of 2^e / (2 pi).
// With them, the fractions of many s at the same exponent cost three products each.
struct InverseTwoPiWindow {
  uint64_t bits[3] = {};
};
InverseTwoPiWindow InverseTwoPiBits(int e);

// TurnsOf(s, e) for any s < 2^64 (not only < 2^53), given the window of e: the exact fraction
// minus the result lies in [0, 2^-127), as s 2^-192 < 2^-128 still (see TurnsOf).
inline Turns128 TurnsOfWindow(uint64_t s, const InverseTwoPiWindow& w) {
  using uint128 = unsigned __int128;
  const uint128 p2 = uint128{s} * w.bits[0];
  const uint128 p1 = uint128{s} * w.bits[1];
  const uint64_t p0 = s * w.bits[2];  // only its low word stays below one turn
  const uint128 middle = (p2 >> 64) + static_cast<uint64_t>(p1);
  return {.high = static_cast<uint64_t>(p1 >> 64) + p0 + static_cast<uint64_t>(middle >> 64),
          .low = static_cast<uint64_t>(middle)};
}

// -t modulo one turn, exactly.
Turns128 NegatedTurns(Turns128 t);

}  // namespace sorvel

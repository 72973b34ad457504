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

// -t modulo one turn, exactly.
Turns128 NegatedTurns(Turns128 t);

}  // namespace sorvel

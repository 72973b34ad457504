// SPDX-License-Identifier: MIT
#pragma once
// The three shaped waveforms, as functions of the phase in radians.

#include <cstdint>
#include <limits>

namespace sorvel {

// The sample arithmetic is defined in the x87 80-bit format (64-bit significand), which long double
// is on x86. Elsewhere (arm64: 113-bit quadruple precision) the same code computes within one step
// of it, not byte for byte, and the shortcuts that rely on the 64-bit significand give way to
// plain library calls.
inline constexpr bool kExtendedIsX87 = std::numeric_limits<long double>::digits == 64;

// pi and 2 pi rounded to extended precision.
inline constexpr long double kPi = 3.14159265358979323846264338327950288L;
inline constexpr long double kTwoPi = 2 * kPi;

// The phase within its period, p = x - 2t pi with t = floor(x / 2 pi): 0 <= p < 2 pi up to the
// rounding of that expression. A non-finite x counts as phase 0.
long double PhaseInPeriod(double x);

// Below this many periods PhaseInPeriod takes the formula above: the period count t and the product
// 2t pi are held exactly enough that p stays within a few thousandths of a radian of [0, 2 pi).
// Beyond, it takes the exact remainder, whose cost grows with the exponent but stays bounded (the
// fast build computes the same remainder in constant time).
inline constexpr long double kMaxPeriodsForFormula = 0x1p53L;

// Triangle: -1 at phase 0, +1 at pi, back to -1 at 2 pi. Result in [-1, 1] for x >= 0.
double Tri(double x);
// Sawtooth: rises from -1 at phase 0 to +1 at 2 pi.
double Nok(double x);
// Rectangle: -1 for phase 0 to pi inclusive, +1 after.
double Rec(double x);

// Tri, Nok or Rec by waveform kind (wkTri, wkNok, wkRec).
double ShapedWave(int32_t kind, double x);

}  // namespace sorvel

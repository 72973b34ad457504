// SPDX-License-Identifier: MIT
#pragma once
// Private to the fast kernels (FastKernels.cpp): the sine with harmonics at any phase, each
// harmonic reduced exactly from the reference's own extended-precision argument.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "synth/detail/KernelBounds.h"
#include "synth/detail/SinePolynomials.h"
#include "synth/windowtone/Turns.h"
#include "synth/windowtone/detail/KernelParams.h"

namespace sorvel {

// Beyond T = kMaxRotationPhase the rotation fails twice: the reference's arguments
// x_k = round64(m step), m = k i, differ from k theta by the rounding, which grows with T to many
// radians, and the split products stop being exact. So each harmonic is evaluated from its own x_k,
// reduced exactly.
//
// The step's exact form. Write |step| = S 2^e with S = Sh 2^26 + Sl < 2^53 an integer (unitsHigh
// Sh, unitsLow Sl), and in turns (fractions of 2 pi) c = frac(step / 2 pi) and
// g = frac(sign 2^e / 2 pi), whatever the magnitudes. TurnsOf gives both within 2^-127; each is
// split into parts of 26, 26 and 53 bits (c = c1 + c2 + c3, the last rounded, within 2^-104).

// A fraction of a turn as 26 + 26 bits and the rest, rounded.
inline void SplitTurns(Turns128 t, double parts[3]) {
  parts[0] = std::ldexp(static_cast<double>(t.high >> 38), -26);
  parts[1] = std::ldexp(static_cast<double>((t.high >> 12) & ((uint64_t{1} << 26) - 1)), -52);
  parts[2] = std::ldexp(static_cast<double>(t.high & 0xfff), -64) +
             std::ldexp(static_cast<double>(t.low), -128);
}

// Sets unitsHigh, unitsLow, stepTurns and unitTurns of p from the step.
inline void PrepareTurns(double step, KernelParams& p) {
  int exponent;
  const double mantissa = std::frexp(std::fabs(step), &exponent);
  const uint64_t units = static_cast<uint64_t>(std::ldexp(mantissa, 53));  // |step| = units 2^e
  const int e = exponent - 53;
  p.unitsHigh = static_cast<double>(units >> 26);
  p.unitsLow = static_cast<double>(units & ((uint64_t{1} << 26) - 1));
  Turns128 stepTurns = TurnsOf(units, e), unitTurns = TurnsOf(1, e);
  if (step < 0) {
    stepTurns = NegatedTurns(stepTurns);
    unitTurns = NegatedTurns(unitTurns);
  }
  SplitTurns(stepTurns, p.stepTurns);
  SplitTurns(unitTurns, p.unitTurns);
}

inline constexpr uint64_t kExponentBits = 0x7ff0000000000000;
inline constexpr uint64_t kReciprocalBits = uint64_t{2 * 1023} << 52;  // minus 2^k's bits: 2^-k's

// The reference's argument. For m < 2^25 (k <= 10, |i| < kMaxKernelFrames) the doubles
// high = m Sh 2^26 and low = m Sl < 2^51 are exact, and round64 keeps the 64 leading bits of
// m S = high + low < 2^78: x_k = sign (m S + d) 2^e with d an integer, |d| <= 2^13. For
// 2^b <= m S < 2^(b+1) it drops the lowest s = b - 63 bits (none below 2^64), which are low's as
// high is a multiple of 2^26, so d = RNE(low / 2^s) 2^s - low, the parity that breaks a tie being
// low's too; all exact in double. 2^b is the leading power of two of the double sum high + low,
// except where that sum rounds up to 2^b, which the sign of low - (2^b - high) tells exactly
// (2^b - high is exact for b >= 53).
//
// Its sine. In turns, m and d being integers,
//     x_k / 2 pi = m c + d g (mod 1).
// m c1 and d g1 (51 and 40 bits) are exact, and so are their fractions; m c2 < 1/2 and
// |d g2| < 2^-13 are exact multiples of 2^-52, so the sum of all four stays below 2 and exact, and
// so does its fraction h in [-1/2, 1/2]; lo = m c3 + d g3, below 2^-26.9, carries three roundings.
// h + lo is the turn of x_k within 2^-78. With n the nearest half turn (-1, 0 or 1),
// sin x_k = (-1)^n sin r, r = 2 pi ((h - n/2) + lo): h - n/2 is exact, the sum is rounded
// (2^-55 turn, 1.57u) and so is its product with 2 pi rounded (0.55u + u at |r| <= pi/2 + 2^-24):
// r lies within 3.1u of the exact reduced argument. Its Taylor polynomial to r^21 leaves under
// 2^-59, and its evaluation, r + (r r2) P(r2) with |(r r2) P| <= 0.65 and P within 1.4u relative,
// at most 3.5u: s_k lies within 6.7u of sin x_k, the reference's within 2^-62.
//
// sin of the reference's argument round64(m step) for an integer multiplier m < 2^25.
[[gnu::always_inline]] inline double SineOfExtendedProduct(double m, const KernelParams& k) {
  // m |step| = high + low exactly, in units of 2^e.
  const double high = m * k.unitsHigh * 0x1p26, low = m * k.unitsLow;
  // Rounding to 64 bits drops the lowest s = b - 63 bits for 2^b <= m |step| < 2^(b+1), none below
  // 2^64. 2^b is the leading power of two of the double sum (at least 2^64), unless that rounded
  // up to 2^b: then the sign bit of low - (2^b - high) is 1, 2^b - high being exact when it
  // matters.
  const uint64_t leading = std::bit_cast<uint64_t>(std::max(high + low, 0x1p64)) & kExponentBits;
  const uint64_t below =
      std::bit_cast<uint64_t>(low - (std::bit_cast<double>(leading) - high)) >> 63;
  const double dropped = std::bit_cast<double>(leading - ((63 + below) << 52));  // 2^s, s >= 0
  const double inverse = std::bit_cast<double>(kReciprocalBits - std::bit_cast<uint64_t>(dropped));
  const double d = RoundToInteger(low * inverse) * dropped - low;
  // The turn m c + d g: whole parts drop out exactly, the rest is h + lo.
  const double mc = m * k.stepTurns[0], dg = d * k.unitTurns[0];
  double h = (((mc - RoundToInteger(mc)) + (dg - RoundToInteger(dg))) + m * k.stepTurns[1]) +
             d * k.unitTurns[1];
  h -= RoundToInteger(h);
  const double lo = m * k.stepTurns[2] + d * k.unitTurns[2];
  // sin 2 pi (h + lo) = (-1)^n sin 2 pi (h - n/2 + lo) for the nearest half turn n in {-1, 0, 1},
  // and (-1)^n = 1 - 2 n^2.
  const double n = RoundToInteger(2 * h);
  const double r = ((h - 0.5 * n) + lo) * kTwoPiDouble;
  return LongSinPolynomial(r, r * r) * (1 - 2 * (n * n));
}

// sums[j] += w sin x_k for frames first + j, j < n, of harmonic k.
[[gnu::always_inline]] inline void AddHarmonic(const KernelParams& k, int harmonic, double w,
                                               int32_t first, int32_t n, double* sums) {
#pragma omp simd
  for (int32_t j = 0; j < n; ++j) {
    const double m = static_cast<double>(first + j) * harmonic;
    sums[j] += SineOfExtendedProduct(m, k) * w;
  }
}

// The margin. With the weighted sum and the scalings as for the rotation kernel (21u W + 6u W, the
// reference's sum 2^-58 W),
//     |value - reference value| <= s W (6.7u + 21u + 6u + 2^-58 + 2^-62) < s W 2^-47.9,
// below s W kTurnsSineBound. A harmonic of weight 0 adds exactly 0 to the reference's sum as well,
// and is skipped.
inline double TurnsSineMargin(const KernelParams& k) {
  return std::fabs(k.scale) * k.sumOfWeights * kTurnsSineBound * kMarginSlack;
}

// The sine kernel for any phase: each harmonic from its own extended-precision argument, one
// harmonic after the other. A zero weight adds exactly nothing to the reference's sum either, so
// those harmonics are skipped.
template <bool kValues>
[[gnu::always_inline]] inline int32_t TurnsSineBlock(const KernelParams& k, int32_t first,
                                                     int32_t n, double margin, BlockOutput out) {
  constexpr int32_t kChunk = 512;
  const double scale = k.scale, offset = k.offset * k.sumOfSignedWeights;
  const double lowest = k.lowest, highest = k.highest;
  double sums[kChunk];
  int32_t undecided = 0;
  for (int32_t done = 0; done < n; done += kChunk) {
    const int32_t count = std::min(kChunk, n - done);
    std::fill(sums, sums + count, 0.0);
    for (int h = 0; h < kHarmonicCount; ++h) {
      if (k.harm[h] != 0) AddHarmonic(k, h + 1, k.harm[h], first + done, count, sums);
    }
#pragma omp simd reduction(+ : undecided)
    for (int32_t j = 0; j < count; ++j) {
      const double value = (sums[j] + offset) * scale;
      if constexpr (kValues) {
        out.values[done + j] = value;
      } else {
        const int32_t sample = Decide(value, margin, lowest, highest);
        out.samples[done + j] = sample;
        undecided += sample == kNeedsReference;
      }
    }
  }
  return undecided;
}

}  // namespace sorvel

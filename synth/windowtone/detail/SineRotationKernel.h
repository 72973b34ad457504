// SPDX-License-Identifier: MIT
#pragma once
// Private to the fast kernels (FastKernels.cpp): the sine with harmonics for blocks whose phase is
// small enough that one exact reduction and a rotation give every harmonic.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "synth/detail/KernelBounds.h"
#include "synth/detail/SinePolynomials.h"
#include "synth/windowtone/detail/KernelParams.h"

namespace sorvel {

// Exact phase. step = stepHigh + stepLow with stepHigh its leading 26 bits and stepLow the other
// 27, so a = i x stepHigh and b = i x stepLow are exact products (|i| < kMaxKernelFrames = 2^21,
// |step| >= kMinSplitStep keeps them normal) and theta = a + b exactly, with
// |b| <= 2^-25 theta <= 0.5 (theta <= kMaxRotationPhase = 2^24).

// Leading 26 significant bits of x, so that x = high + (x - high) with both parts exact and the
// low part within 2^-25 |x|.
inline double LeadingBits(double x) {
  int exponent;
  const double mantissa = std::frexp(x, &exponent);
  return std::ldexp(std::trunc(std::ldexp(mantissa, 26)), exponent - 26);
}

// pi / 2 = P1 + P2 + P3 + (under 2^-107); P1 and P2 have 27 significant bits.
inline constexpr double kHalfPi1 = 0x1.921fb54p+0;
inline constexpr double kHalfPi2 = 0x1.10b461p-30;
inline constexpr double kHalfPi3 = 0x1.a62633145c06ep-58;
inline constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;

// Sine. The reference takes sinl of round64(k theta): |round64(x) - x| <= 2^-64 |x| and glibc's
// sinl is within 2^-62 of the true sine, so its s_k is within 2^-64 k T + 2^-62 of sin(k theta).
// The kernel reduces theta by n pi/2 with a three-part pi/2 (n P1 and n P2 exact, the rest under
// 2^-85): four roundings of magnitudes below 2, at most 4u, so r is within 4u of the true
// remainder and |r| <= pi/4 + 2^-27. Taylor polynomials to r^17 and r^16 leave under 2^-58 and
// their evaluation at most 2u: sin theta and cos theta come out within e1 = 7u. Harmonic k follows
// by k - 1 products with the rotation (cos theta, sin theta): in the 2-norm each step adds the
// matrix error sqrt(2) e1 and the rounding 2 sqrt(2) u, and grows the carried error by at most
// 1 + sqrt(2) e1, so |sin k theta computed - sin k theta| <= sqrt(2) k (e1 + 2u) <= 128u at k = 10.
// The weighted sum of s_k w_k in double, plus the sum of the weights for 8-bit samples (s_k + 1
// summed), adds at most 21u W, the reference's extended sum 2^-58 W, and the two scalings
// 3u |sum| <= 6u W. Altogether
//     |value - reference value| <= s W (156u + 2^-64 10 T)
//                                < s W (kRotationSineBound + kRotationSinePerRadian T),
// the margin: a value further than that from every half-integer rounds, ties to even or not, to
// the same integer as the reference value. (glibc's vector sines, within 4 ulp, would take the
// double argument fl(k theta), off by up to 2^-53 k T: a margin 2^7 times wider, and ten calls per
// sample where this takes one reduction and nine rotations.)
inline double RotationSineMargin(const KernelParams& k, double maxPhase) {
  return std::fabs(k.scale) * k.sumOfWeights *
         (kRotationSineBound + kRotationSinePerRadian * maxPhase) * kMarginSlack;
}

template <bool kValues>
[[gnu::always_inline]] inline int32_t RotationSineBlock(const KernelParams& k, int32_t first,
                                                        int32_t n, double margin, BlockOutput out) {
  const double stepHigh = k.stepHigh, stepLow = k.stepLow, scale = k.scale;
  const double offset = k.offset * k.sumOfSignedWeights;
  const double lowest = k.lowest, highest = k.highest;
  double w[kHarmonicCount];
  std::copy(k.harm, k.harm + kHarmonicCount, w);
  int32_t undecided = 0;
#pragma omp simd reduction(+ : undecided)
  for (int32_t j = 0; j < n; ++j) {
    const double i = static_cast<double>(first + j);
    const double a = i * stepHigh, b = i * stepLow;
    const double q = RoundToInteger((a + b) * kTwoOverPi);
    const double r = (((a - q * kHalfPi1) + b) - q * kHalfPi2) - q * kHalfPi3;
    const double r2 = r * r;
    const double sinR = SinPolynomial(r, r2);
    const double cosR = CosPolynomial(r2);
    // theta = q pi/2 + r: the quadrant q mod 4 swaps and negates.
    const double quadrant = q - 4.0 * RoundToInteger(q * 0.25 - 0.375);
    const bool odd = quadrant == 1.0 || quadrant == 3.0;
    const double sin1 = (odd ? cosR : sinR) * (quadrant >= 2.0 ? -1.0 : 1.0);
    const double cos1 = (odd ? sinR : cosR) * (quadrant == 1.0 || quadrant == 2.0 ? -1.0 : 1.0);
    double s = sin1, c = cos1;
    double sum = s * w[0];
#pragma GCC unroll 16
    for (int h = 1; h < kHarmonicCount; ++h) {
      const double next = c * cos1 - s * sin1;
      s = s * cos1 + c * sin1;
      c = next;
      sum += s * w[h];
    }
    const double value = (sum + offset) * scale;
    if constexpr (kValues) {
      out.values[j] = value;
    } else {
      const int32_t sample = Decide(value, margin, lowest, highest);
      out.samples[j] = sample;
      undecided += sample == kNeedsReference;
    }
  }
  return undecided;
}

}  // namespace sorvel

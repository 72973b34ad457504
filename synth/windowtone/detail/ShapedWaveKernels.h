// SPDX-License-Identifier: MIT
#pragma once
// Private to the fast kernels (FastKernels.cpp): the triangle, the sawtooth and the rectangle,
// from a phase reduced by the kernel while it is small and from the reference's own reduced phase
// beyond.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "synth/detail/KernelBounds.h"
#include "synth/windowtone/PeriodReduction.h"
#include "synth/windowtone/WaveKind.h"
#include "synth/windowtone/detail/KernelParams.h"

namespace sorvel {

// 2 pi in extended precision, exactly T1 + T2; T1 has 26 significant bits.
inline constexpr double kTwoPiHigh = 0x1.921fb58p+2;
inline constexpr double kTwoPiLow = -0x1.dde973dcbp-25;
static_assert(!kExtendedIsX87 || static_cast<long double>(kTwoPiHigh) + kTwoPiLow == kTwoPi);
inline constexpr double kInverseTwoPi = static_cast<double>(1 / kTwoPi);
inline constexpr double kInversePi = static_cast<double>(1 / kPi);
inline constexpr double kTwoOverPiDouble = static_cast<double>(2 / kPi);

// The phase. The reference phase is x = round53(round64(theta)), within 2^-52 |theta| of theta,
// reduced in extended precision with t = floor(x / 2 pi_L) to p_ref = x - t 2 pi_L, whose roundings
// stay within 2^-63 |x| + 2^-61; p_ref lies in [-e, 2 pi + e] for that e. The kernel takes
// t' = round(theta / 2 pi - 1/2) and p = ((a - t' T1) + b) - t' T2 (theta = a + b exactly, as for
// the rotating sine) with T1 + T2 = 2 pi_L exactly and t' T1 exact; four roundings below 8 add at
// most 2^-48. Were t' = t, |p - p_ref| <= dp with
//     dp = 2^-51 T + 2^-47 = kShapedPhasePerRadian T + kShapedPhaseBound.
// A sample is decided only when 2 dp <= p <= 2 pi - 2 dp. Then t' = t (otherwise p_ref would be p
// shifted by a whole period, outside [-e, 2 pi + e]) and p is on the reference's side of 0 and
// 2 pi, where Nok and Rec jump.
inline double ShapedPhaseMargin(double maxPhase) {
  return (kShapedPhasePerRadian * maxPhase + kShapedPhaseBound) * kMarginSlack;
}

// The values. Rec is also decided only at least 2 dp away from pi, and its two samples come from
// the reference encoding itself. Both branches of Tri are 1 - |2p / pi - 2|, which the kernel
// evaluates as such, so no choice of branch near pi can differ. The double Tri and Nok are then
// within (2 / pi) dp + 12u of the reference's, and the encoded value within
//     s (dp + 2^-47) = s (dp + kShapedValueBound),
// the margin of the triangle and the sawtooth.
inline double ShapedValueMargin(const KernelParams& k, double phaseMargin) {
  return std::fabs(k.scale) * (phaseMargin + kShapedValueBound) * kMarginSlack;
}

// The phase within the period for frames first.., and whether it is clear of the period's edges;
// or, with kGivenPhase, the reference's own phases rounded to doubles, given in givenPhases.
template <int32_t kWave, bool kValues, bool kGivenPhase = false>
[[gnu::always_inline]] inline int32_t ShapedBlock(const KernelParams& k, int32_t first, int32_t n,
                                                  double phaseMargin, double valueMargin,
                                                  BlockOutput out,
                                                  const double* givenPhases = nullptr) {
  const double stepHigh = k.stepHigh, stepLow = k.stepLow, offset = k.offset, scale = k.scale;
  const double lowest = k.lowest, highest = k.highest;
  const double low = k.rectangleLow, high = k.rectangleHigh;
  const double edge = 2 * phaseMargin, farEdge = kTwoPiDouble - 2 * phaseMargin;
  int32_t undecided = 0;
#pragma omp simd reduction(+ : undecided)
  for (int32_t j = 0; j < n; ++j) {
    double p;
    bool clear;
    if constexpr (kGivenPhase) {
      p = givenPhases[j];
      clear = true;  // the reference's own phase: no period edge to be on the wrong side of
    } else {
      const double i = static_cast<double>(first + j);
      const double a = i * stepHigh, b = i * stepLow;
      const double t = RoundToInteger((a + b) * kInverseTwoPi - 0.5);
      p = ((a - t * kTwoPiHigh) + b) - t * kTwoPiLow;
      clear = (p >= edge) & (p <= farEdge);
    }
    // Both sides of every choice are computed and then selected, so that the loop has no branches.
    if constexpr (kWave == wkRec) {
      const bool decided = clear & (std::fabs(p - kPiDouble) >= edge);
      if constexpr (kValues) {
        out.values[j] = decided ? ((p < kPiDouble ? -1.0 : 1.0) + offset) * scale : NAN;
      } else {
        out.samples[j] =
            static_cast<int32_t>(decided ? (p < kPiDouble ? low : high) : kNeedsReference);
        undecided += !decided;
      }
    } else {
      double f;
      if constexpr (kWave == wkNok) {
        f = p * kInversePi - 1.0;
      } else {
        // 2p/pi - 1 up to pi and 3 - 2p/pi after it, in one expression.
        f = 1.0 - std::fabs(p * kTwoOverPiDouble - 2.0);
      }
      const double value = (f + offset) * scale;
      if constexpr (kValues) {
        out.values[j] = clear ? value : NAN;
      } else {
        const int32_t rounded = Decide(value, valueMargin, lowest, highest);
        const int32_t sample = clear ? rounded : kNeedsReference;
        out.samples[j] = sample;
        undecided += sample == kNeedsReference;
      }
    }
  }
  return undecided;
}

// The phase beyond T = kMaxRotationPhase. The phase bound above grows with T and would leave most
// samples undecided. Instead each frame's phase is the reference's own, p_ref = PhaseInPeriod(x)
// for x = (double)(i step in extended precision), computed by FastPhaseInPeriod: the same extended
// steps in constant time, equal to PhaseInPeriod bit for bit. Rounded to a double it is within
// dp = 2^-50 = kReferencePhaseBound of p_ref (|p_ref| < 8). From there the values are as above
// with no period edge to respect, as p_ref is already the reduced phase the reference evaluates
// Tri, Nok or Rec at, even where it lies just outside [0, 2 pi).
inline constexpr double kReferencePhaseMargin = kReferencePhaseBound * kMarginSlack;

// Shaped waves at any phase: the reference's own phase of each frame, computed in extended
// precision as it does, then the vector kernel on those phases.
template <int32_t kWave, bool kValues>
int32_t ShapedReferencePhaseBlock(const KernelParams& k, int32_t first, int32_t n,
                                  double phaseMargin, double valueMargin, BlockOutput out) {
  constexpr int32_t kChunk = 1024;
  double phases[kChunk];
  int32_t undecided = 0;
  for (int32_t done = 0; done < n; done += kChunk) {
    const int32_t count = std::min(kChunk, n - done);
    for (int32_t j = 0; j < count; ++j) {
      const double x = static_cast<double>(static_cast<long double>(first + done + j) * k.step);
      phases[j] = static_cast<double>(FastPhaseInPeriod(x));
    }
    const BlockOutput chunkOut = {.samples = out.samples ? out.samples + done : nullptr,
                                  .values = out.values ? out.values + done : nullptr};
    undecided += ShapedBlock<kWave, kValues, true>(k, first + done, count, phaseMargin, valueMargin,
                                                   chunkOut, phases);
  }
  return undecided;
}

}  // namespace sorvel

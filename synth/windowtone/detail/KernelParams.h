// SPDX-License-Identifier: MIT
#pragma once
// Private to the fast kernels: one channel prepared for them, and the arithmetic they share. Their
// bounds are named in KernelBounds.h.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "synth/detail/KernelBounds.h"
#include "synth/windowtone/FastKernels.h"
#include "synth/windowtone/Waveforms.h"

namespace sorvel {

struct KernelParams {
  int32_t wave;
  double step;               // the phase step, radians per frame
  double stepHigh, stepLow;  // phase step = stepHigh + stepLow, each exact times any frame index
  bool rotationAllowed;      // whether stepHigh and stepLow keep their products exact
  // The phase step as |step| = (unitsHigh 2^26 + unitsLow) 2^e with both parts integers, and in
  // turns (fractions of 2 pi, modulo one turn) split into three parts of 26, 26 and 53 bits:
  // step / 2 pi as stepTurns, sign(step) 2^e / 2 pi as unitTurns.
  double unitsHigh, unitsLow;
  double stepTurns[3];
  double unitTurns[3];
  double amp;  // linear amplitude
  int32_t bytesPerSample;
  double harm[kHarmonicCount];
  double offset;                        // 1 for 8-bit samples (F + 1), else 0
  double scale;                         // 127 A or 32767 A, rounded to a double
  double lowest, highest;               // sample range
  double sumOfWeights;                  // W, the sum of |w_k| (1 for the shaped waves)
  double sumOfSignedWeights;            // sum of w_k
  int32_t rectangleLow, rectangleHigh;  // the samples of Rec = -1 and Rec = +1
};

// Where a block's results go: decided samples, or (for tests of the bound) the unrounded values.
struct BlockOutput {
  int32_t* samples = nullptr;
  double* values = nullptr;
};

struct BlockResult {
  double margin;      // the value margin used (for the rectangle, decided by its phase alone, the
                      // margin of its two exact values)
  int32_t undecided;  // samples left as kNeedsReference
};

// (y + M) - M is y rounded to the nearest integer, ties to even, for |y| < 2^51.
inline constexpr double kRoundMagic = 6755399441055744.0;  // 1.5 x 2^52

[[gnu::always_inline]] inline double RoundToInteger(double y) {
  return (y + kRoundMagic) - kRoundMagic;
}

inline constexpr double kPiDouble = static_cast<double>(kPi);
inline constexpr double kTwoPiDouble = static_cast<double>(kTwoPi);

// The sample of an encoded value, or kNeedsReference when it lies within `margin` of a rounding
// boundary.
[[gnu::always_inline]] inline int32_t Decide(double value, double margin, double lowest,
                                             double highest) {
  const double nearest = RoundToInteger(value);
  const double tieDistance = 0.5 - std::fabs(value - nearest);
  const double sample = std::min(std::max(nearest, lowest), highest);
  return static_cast<int32_t>(tieDistance > margin ? sample : double{kNeedsReference});
}

}  // namespace sorvel

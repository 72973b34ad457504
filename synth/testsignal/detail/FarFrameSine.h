// SPDX-License-Identifier: MIT
#pragma once
// Private to synth/testsignal: a sine tone's values at frames beyond the vector kernels' reach
// (from kMaxKernelFrames on), each harmonic reduced exactly from the reference's own
// extended-precision argument, with a proven margin; the samples it cannot settle go to the
// reference arithmetic.

#include <cstdint>
#include <optional>

#include "runtime/Simd.h"
#include "synth/windowtone/ReferenceRender.h"
#include "synth/windowtone/WaveKind.h"

namespace sorvel {

class FarFrameSine {
 public:
  // The phase step as +-significand x 2^exponent, significand its 64 bits.
  struct Step {
    uint64_t significand = 0;
    int exponent = 0;
    bool negative = false;
  };

  // For a sine (wkSin) with a finite step and level, at the scale of an encoding; nullopt for any
  // other tone, and where long double is not the x87 format the proof assumes.
  static std::optional<FarFrameSine> Prepare(const ChannelTone& tone, SampleScale scale);

  // The values of frames first .. first + n - 1 (first >= 0), each within Margin() of
  // ScaledReferenceValue; NaN where an argument lies beyond the table of 1 / (2 pi) (phases past
  // about 2^1000 radians).
  // The polynomials run on `simd`'s vector unit, with the same bits on each.
  void Values(int64_t first, int32_t n, double* out, SimdLevel simd = SimdLevel::kSse2) const;
  double Margin() const { return margin_; }

 private:
  FarFrameSine() = default;
  Step step_;
  double weights_[kHarmonicCount] = {};
  int harmonics_[kHarmonicCount] = {};  // those of weight other than 0, k - 1
  int harmonicCount_ = 0;
  double offset_ = 0;  // the sum of the weights for the 8-bit rule, else 0
  double scale_ = 0;   // fl53(unit x amp)
  double margin_ = 0;
};

}  // namespace sorvel

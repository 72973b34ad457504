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
  void PrepareVector(double step);
  // Whether frames first .. first + n - 1 of harmonic k take the vector path, and if so the
  // number of bits the reference's rounding to 64 bits drops from their every m |step| / 2^e.
  bool VectorChunk(int64_t first, int32_t n, int k, int& dropped) const;

  Step step_;
  // The vector path, for 2^-900 <= |step| < 16: |step| = units 2^e with units < 2^53 an integer,
  // units mod 2^26, the step's fraction of a turn in parts of 17, 17 and 17 bits and the rest, and
  // sign(step) 2^e / 2 pi.
  bool vector_ = false;
  uint64_t units_ = 0;
  double unitsLow_ = 0;
  double stepTurns_[4] = {};
  double unitTurn_ = 0;
  double weights_[kHarmonicCount] = {};
  int harmonics_[kHarmonicCount] = {};  // those of weight other than 0, k - 1
  int harmonicCount_ = 0;
  double offset_ = 0;  // the sum of the weights for the 8-bit rule, else 0
  double scale_ = 0;   // fl53(unit x amp)
  double margin_ = 0;
};

}  // namespace sorvel

// SPDX-License-Identifier: MIT
#pragma once
// Private to synth/testsignal: a triangle's, sawtooth's or rectangle's values at frames beyond the
// vector kernels' reach (from kMaxKernelFrames on), from the reference's own phase of each frame,
// with a proven margin; the samples it cannot settle go to the reference arithmetic.

#include <cstdint>
#include <optional>

#include "runtime/Simd.h"
#include "synth/windowtone/ReferenceRender.h"

namespace sorvel {

class FarFrameShaped {
 public:
  // For a triangle, sawtooth or rectangle (wkTri, wkNok, wkRec) with a finite step and level, at
  // the scale of an encoding; nullopt for any other tone, and where long double is not the x87
  // format whose arithmetic the reference's bytes are defined in.
  static std::optional<FarFrameShaped> Prepare(const ChannelTone& tone, SampleScale scale);

  // The values of frames first .. first + n - 1 (first >= 0), each within Margin() of
  // ScaledReferenceValue; NaN for a rectangle's frame too close to its jump at pi to tell the
  // side. The value arithmetic runs on `simd`'s vector unit, with the same bits on each.
  void Values(int64_t first, int32_t n, double* out, SimdLevel simd = SimdLevel::kSse2) const;
  double Margin() const { return margin_; }

 private:
  FarFrameShaped() = default;
  int32_t wave_ = 0;
  double step_ = 0;
  double offset_ = 0;  // 1 for the window's 8-bit rule, else 0
  double scale_ = 0;   // fl53(unit x amp)
  double margin_ = 0;
};

}  // namespace sorvel

// SPDX-License-Identifier: MIT
#pragma once
// The vector kernels of the fast build. Each computes a block of one channel's samples in double
// precision together with a proven bound on how far its value can lie from the extended-precision
// value of the reference build; a sample whose rounding that bound cannot settle is left for the
// reference arithmetic. The bounds are proved above the kernels, in detail/ and
// synth/detail/KernelBounds.h.

#include <cstdint>
#include <memory>
#include <optional>

#include "runtime/Simd.h"
#include "synth/windowtone/ReferenceRender.h"
#include "synth/windowtone/WaveKind.h"

namespace sorvel {

// A sample the kernel leaves undecided; the caller evaluates it with ReferenceSample.
inline constexpr int32_t kNeedsReference = INT32_MIN;

// What the kernels read of a channel (detail/KernelParams.h).
struct KernelParams;

// One channel prepared for the kernels.
class ChannelKernel {
 public:
  // The kernel of a channel of `count` frames, or nullopt when the bounds below are not
  // established for its values (non-finite phase steps, huge levels, over 2^21 frames): such a
  // channel is built by the reference arithmetic throughout. Every finite phase step, of any
  // magnitude or sign, has a kernel.
  static std::optional<ChannelKernel> Prepare(const ChannelTone& tone, int bytesPerSample,
                                              int32_t count);

  // Samples of frames first .. first + n - 1 (first >= 0, n >= 0) into out[0 .. n - 1]: the
  // sample ReferenceSample would give, or kNeedsReference. Returns how many are kNeedsReference.
  // Runs on `level`'s vector unit (UsableSimdLevel), with the same samples on each.
  int32_t Fill(SimdLevel level, int32_t first, int32_t n, int32_t* out) const;

  // What Fill decides from, for tests of the error bound: the unrounded values of the same frames
  // (NaN where Fill defers for the phase alone). Returns the margin: every value Fill decides lies
  // within it of ReferenceValue.
  double Values(SimdLevel level, int32_t first, int32_t n, double* values) const;

  ChannelKernel(ChannelKernel&&) noexcept;
  ChannelKernel& operator=(ChannelKernel&&) noexcept;
  ~ChannelKernel();

 private:
  explicit ChannelKernel(std::unique_ptr<const KernelParams> params);
  std::unique_ptr<const KernelParams> params_;
};

}  // namespace sorvel

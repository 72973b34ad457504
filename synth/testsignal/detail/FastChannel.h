// SPDX-License-Identifier: MIT
#pragma once
// Private to synth/testsignal: one channel's fast path. The samples of a chunk of frames come from
// values in double precision with a proven margin (FastMargins.h): a tone's from the vector
// kernels up to kMaxKernelFrames (FastKernels.h) and from FarFrameSine or FarFrameShaped beyond, a
// sweep's or noise's from its values F. A sample the margin cannot settle is kUndecidedSample, for
// the reference arithmetic; so is every sample of a tone past the kernels where neither has a
// proof. Fades are the renderer's: it gives the frames inside one to the reference.

#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/Simd.h"
#include "synth/testsignal/detail/FarFrameShaped.h"
#include "synth/testsignal/detail/FarFrameSine.h"
#include "synth/testsignal/detail/FastMargins.h"
#include "synth/testsignal/detail/SampleRule.h"
#include "synth/windowtone/FastKernels.h"

namespace sorvel {

// The most frames one call renders, the renderer's chunk: large enough that a thread claiming a
// chunk costs nothing, small enough that a chunk's values stay in the first-level cache and both
// cores finish together.
inline constexpr int32_t kMaxChunkFrames = 4096;

class FastChannel {
 public:
  // The fast path of plan's channel (plan outlives it), its vector loops on `simd`.
  FastChannel(const ChannelPlan& plan, SimdLevel simd);

  // Samples of frames first .. first + n - 1 (first >= 0, 0 < n <= kMaxChunkFrames) of a tone.
  void ToneSamples(int64_t first, int32_t n, int32_t* samples) const;
  // The same for a periodic channel, first + n <= its period: settled once for the whole period.
  void PeriodSamples(int64_t first, int32_t n, int32_t* samples) const;
  // The same for a sweep or noise, whose values F of those frames are `source`.
  void SourceSamples(int64_t first, int32_t n, const double* source, int32_t* samples) const;

 private:
  void UnbiasedToneSamples(int64_t first, int32_t n, int32_t* samples) const;
  void UnbiasedSourceSamples(int64_t first, int32_t n, const double* source,
                             int32_t* samples) const;
  void DecideValues(int64_t first, int32_t n, double* values, double ratio, double margin,
                    int32_t* samples) const;

  const ChannelPlan& plan_;
  SimdLevel simd_;
  std::optional<ChannelKernel> kernel_;  // tones within the kernels' limits
  bool fill_ = false;                    // 8- or 16-bit without dither: Fill decides every sample
  Rescaling rescaling_;                  // Values' rescaling otherwise
  double scale_ = 0;                     // sweeps and noise: fl53(C A)
  double offset_ = 0;                    // 1 for 8-bit
  // Tones from kMaxKernelFrames on: sines, or the shaped waves.
  std::optional<FarFrameSine> farSine_;
  std::optional<FarFrameShaped> farShaped_;
  double farMargin_ = 0;         // their margin, widened for the dither
  std::vector<int32_t> period_;  // a periodic channel's samples, frame 0 .. N - 1
};

}  // namespace sorvel

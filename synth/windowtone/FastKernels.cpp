// SPDX-License-Identifier: MIT
#include "synth/windowtone/FastKernels.h"

#include <cmath>
#include <memory>
#include <utility>

#include "synth/windowtone/Waveforms.h"
#include "synth/windowtone/detail/KernelParams.h"
#include "synth/windowtone/detail/ShapedWaveKernels.h"
#include "synth/windowtone/detail/SineRotationKernel.h"
#include "synth/windowtone/detail/SineTurnsKernel.h"

// Which kernel computes a block, compiled once per vector unit, and the preparation of a channel.
// The kernels and the proofs of their bounds are in detail/ and synth/detail/.

namespace sorvel {
namespace {

// The block's largest |phase| |step| (first + n), computed in double, widened over its rounding so
// that the rotation and the phase margins are taken at or above the true T.
constexpr double kMaxPhaseSlack = 1 + 0x1p-40;

// Runs the kernel of the channel's waveform over a block.
template <bool kValues>
[[gnu::always_inline]] inline BlockResult RunBlock(const KernelParams& k, int32_t first, int32_t n,
                                                   BlockOutput out) {
  // One past the last index bounds every phase in the block: first 4096 and n 4096 give 8192,
  // though the last frame is 8191.
  const double maxPhase = std::fabs(k.step) * static_cast<double>(first + n) * kMaxPhaseSlack;
  // Chosen per block, so a long channel can start on the rotation and leave it as its phase grows.
  // A product that overflows to infinity also lands here.
  if (!(k.rotationAllowed && maxPhase <= kMaxRotationPhase)) {
    if (k.wave == wkSin) {
      const double margin = TurnsSineMargin(k);
      return {margin, TurnsSineBlock<kValues>(k, first, n, margin, out)};
    }
    const double phaseMargin = kReferencePhaseMargin;
    const double valueMargin = ShapedValueMargin(k, phaseMargin);
    switch (k.wave) {
      case wkTri:
        return {valueMargin, ShapedReferencePhaseBlock<wkTri, kValues>(k, first, n, phaseMargin,
                                                                       valueMargin, out)};
      case wkNok:
        return {valueMargin, ShapedReferencePhaseBlock<wkNok, kValues>(k, first, n, phaseMargin,
                                                                       valueMargin, out)};
      // Any remaining kind runs as a rectangle: its block gets a value margin of 0 and relies on
      // the phase margin, while the returned margin is the one for an exact phase.
      default:
        return {ShapedValueMargin(k, 0),
                ShapedReferencePhaseBlock<wkRec, kValues>(k, first, n, phaseMargin, 0, out)};
    }
  }
  const double phaseMargin = ShapedPhaseMargin(maxPhase);
  const double valueMargin = ShapedValueMargin(k, phaseMargin);
  switch (k.wave) {
    case wkSin: {
      const double margin = RotationSineMargin(k, maxPhase);
      return {margin, RotationSineBlock<kValues>(k, first, n, margin, out)};
    }
    case wkTri:
      return {valueMargin, ShapedBlock<wkTri, kValues>(k, first, n, phaseMargin, valueMargin, out)};
    case wkNok:
      return {valueMargin, ShapedBlock<wkNok, kValues>(k, first, n, phaseMargin, valueMargin, out)};
    default:
      return {ShapedValueMargin(k, 0),
              ShapedBlock<wkRec, kValues>(k, first, n, phaseMargin, 0, out)};
  }
}

}  // namespace

std::optional<ChannelKernel> ChannelKernel::Prepare(const ChannelTone& tone, int bytesPerSample,
                                                    int32_t count) {
  const double step = tone.phaseStep;
  if (count > kMaxKernelFrames || !std::isfinite(step) || !std::isfinite(tone.amp))
    return std::nullopt;

  const bool eightBit = bytesPerSample == 1;
  auto params = std::make_unique<KernelParams>();
  KernelParams& p = *params;
  p.wave = tone.wave;
  p.step = step;
  p.stepHigh = LeadingBits(step);
  p.stepLow = step - p.stepHigh;
  // A nonzero step too small for the split rules out the rotation for the whole channel, whatever
  // the phase.
  p.rotationAllowed = step == 0 || std::fabs(step) >= kMinSplitStep;
  PrepareTurns(step, p);
  p.amp = tone.amp;
  p.bytesPerSample = bytesPerSample;
  p.offset = eightBit ? 1.0 : 0.0;
  // With amp 1 and 8 bits, a wave of 1 gives (1 + 1) x 127 = 254 and a wave of -1 gives 0, the
  // ends of the range below.
  p.scale = (eightBit ? 127.0 : 32767.0) * tone.amp;
  p.lowest = eightBit ? 0 : -32767;
  p.highest = eightBit ? 254 : 32767;
  double weights = 0;
  for (int k = 0; k < kHarmonicCount; ++k) {
    // Weights are read for a sine only, since harm may be null otherwise, and copied so the kernel
    // does not depend on the caller's array.
    p.harm[k] = tone.wave == wkSin ? tone.harm[k] : 0.0;
    weights += std::fabs(p.harm[k]);
  }
  p.sumOfWeights = tone.wave == wkSin ? weights : 1.0;
  // The 8-bit offset is added to each harmonic before weighting, so it contributes this signed
  // sum: weights 0.5 and -0.25 give 0.25 here but 0.75 in sumOfWeights.
  for (double w : p.harm) p.sumOfSignedWeights += w;
  // Negated so that a NaN from non-finite weights is refused along with values that are too large.
  if (!(std::fabs(p.scale) * 2 * (p.sumOfWeights + 1) < kMaxKernelValue)) return std::nullopt;
  // Both levels take the reference's rounding: at 16 bits and amp 0.5, 16383.5 becomes 16384, ties
  // going to even.
  p.rectangleLow = ShapedSample(tone, -1.0, bytesPerSample);
  p.rectangleHigh = ShapedSample(tone, 1.0, bytesPerSample);
  return ChannelKernel(std::move(params));
}

ChannelKernel::ChannelKernel(std::unique_ptr<const KernelParams> params)
    : params_(std::move(params)) {}
// Defaulted here, where KernelParams is complete, because unique_ptr must be able to delete it. A
// moved-from kernel holds null params_ and must not be run.
ChannelKernel::ChannelKernel(ChannelKernel&&) noexcept = default;
ChannelKernel& ChannelKernel::operator=(ChannelKernel&&) noexcept = default;
ChannelKernel::~ChannelKernel() = default;

int32_t ChannelKernel::Fill(SimdLevel level, int32_t first, int32_t n, int32_t* out) const {
  return RunAt<RunBlock<false>>(level, *params_, first, n, BlockOutput{.samples = out}).undecided;
}

double ChannelKernel::Values(SimdLevel level, int32_t first, int32_t n, double* values) const {
  return RunAt<RunBlock<true>>(level, *params_, first, n, BlockOutput{.values = values}).margin;
}

}  // namespace sorvel

// SPDX-License-Identifier: MIT
#include "synth/testsignal/detail/FastChannel.h"

#include <algorithm>
#include <cmath>

#include "synth/detail/KernelBounds.h"
#include "synth/testsignal/SignalSources.h"
#include "synth/testsignal/detail/SampleDecision.h"
#include "synth/windowtone/Waveforms.h"

namespace sorvel {
namespace {

// The integer samples of a sweep or noise channel without dither, from its values F: the value
// (F + offset) x scale and its margin as SourceMargin gives it. Compiled once per vector unit
// (RunAt), element by element the same operations on each (no contraction into fused
// multiply-adds), so every unit gives the same samples; so is ScaledIntegers.
[[gnu::always_inline]] inline void SourceIntegers(const double* source, int32_t n, double offset,
                                                  double scale, double lowest, double highest,
                                                  int32_t* samples) {
  for (int32_t j = 0; j < n; ++j) {
    const double value = (source[j] + offset) * scale;
    samples[j] = DecideInteger(value, SourceMargin(value, false), lowest, highest);
  }
}

// The integer samples of a tone channel without dither from its values times ratio, each within
// margin of the reference's.
[[gnu::always_inline]] inline void ScaledIntegers(const double* values, int32_t n, double ratio,
                                                  double margin, double lowest, double highest,
                                                  int32_t* samples) {
  for (int32_t j = 0; j < n; ++j) {
    samples[j] = DecideInteger(values[j] * ratio, margin, lowest, highest);
  }
}

// The float samples of a sweep or noise channel from its values F, and of a tone channel from its
// values times ratio, each within its margin of the reference's; like SourceIntegers, the same
// operations element by element on every vector unit.
[[gnu::always_inline]] inline void SourceFloats(const double* source, int32_t n, double offset,
                                                double scale, int32_t* samples) {
  for (int32_t j = 0; j < n; ++j) {
    const double value = (source[j] + offset) * scale;
    samples[j] = DecideFloat(value, SourceMargin(value, false));
  }
}
[[gnu::always_inline]] inline void ScaledFloats(const double* values, int32_t n, double ratio,
                                                double margin, int32_t* samples) {
  for (int32_t j = 0; j < n; ++j) samples[j] = DecideFloat(values[j] * ratio, margin);
}

// values[j] = values[j] x ratio + the dither of frame first + j, in double.
void AddDither(const ChannelPlan& plan, SimdLevel simd, int64_t first, int32_t n, double* values,
               double ratio) {
  double dither[kMaxChunkFrames];
  TpdfDitherValues(plan.seed(), plan.channel(), first, n, dither, simd);
  for (int32_t j = 0; j < n; ++j) values[j] = values[j] * ratio + dither[j];
}

// Moves the decided samples by the rule's bias (the 8-bit midpoint), leaving the undecided ones
// for the reference, whose samples carry the bias already.
void AddBias(int32_t bias, int32_t n, int32_t* samples) {
  if (bias == 0) return;
  for (int32_t j = 0; j < n; ++j) {
    if (samples[j] != kUndecidedSample) samples[j] += bias;
  }
}

// nearbyintl in the default rounding mode for |v| < 2^62 without the library call, which saves and
// restores the floating-point environment each time: beyond 2^63 an x87 long double has no
// fraction bits, so v + 3 x 2^62 is v rounded to an integer (ties to even) plus 3 x 2^62.
long double RoundedExtended(long double v) {
  if constexpr (!kExtendedIsX87) return std::nearbyint(v);
  constexpr long double kIntegerMagic = 0x3p62L;
  return (v + kIntegerMagic) - kIntegerMagic;
}

// The integer sample of a periodic frame (no fade, no dither) whose value lies in low .. high, as
// ChannelPlan::Finish stores it, when both ends round alike (the rounding is monotonic, so the
// ends settle every value between), else kUndecidedSample.
int32_t SettledInteger(const EncodingRule& r, long double low, long double high) {
  if (!(std::fabs(low) < 0x1p61L && std::fabs(high) < 0x1p61L)) return kUndecidedSample;
  const long double rounded = RoundedExtended(low);
  if (RoundedExtended(high) != rounded) return kUndecidedSample;
  const long double clamped = std::clamp<long double>(rounded, r.lowest, r.highest);
  return static_cast<int32_t>(clamped) + r.bias;
}

// A periodic channel's samples: each from the transform's value when no value within its bound
// rounds differently, else from the definition's sum.
std::vector<int32_t> SettlePeriod(const ChannelPlan& plan) {
  const PeriodValues fast = FastPeriodValues(plan.components(), plan.period());
  const EncodingRule& r = plan.rule();
  const long double scale = r.scale.unit * plan.tone().amp;
  const long double offset = r.scale.offset ? 1 : 0;
  std::vector<int32_t> samples(static_cast<size_t>(plan.period()));
  for (int64_t n = 0; n < plan.period(); ++n) {
    const long double value = (fast.values[static_cast<size_t>(n)] + offset) * scale;
    // The bound at the scale, and the few units of the two roundings just made.
    const long double margin = fast.bound * scale + std::fabs(value) * 0x1p-60L + 0x1p-1000L;
    int32_t sample = kUndecidedSample;
    if (!r.isFloat) {
      sample = SettledInteger(r, value - margin, value + margin);
    } else if (const int32_t low = plan.Finish(n, value - margin);
               low == plan.Finish(n, value + margin)) {
      sample = low;
    }
    samples[static_cast<size_t>(n)] = sample != kUndecidedSample ? sample : plan.Sample(n, 0.0);
  }
  return samples;
}

}  // namespace

FastChannel::FastChannel(const ChannelPlan& plan, SimdLevel simd) : plan_(plan), simd_(simd) {
  const EncodingRule& r = plan.rule();
  if (plan.period() > 0) {
    period_ = SettlePeriod(plan);
    return;
  }
  if (plan.signal().kind != SignalKind::kTone) {
    scale_ = static_cast<double>(r.scale.unit * plan.tone().amp);
    offset_ = r.scale.offset ? 1 : 0;
    return;
  }
  // The kernels store the window's 8-bit rule; the midpoint rule is a signed one at unit 127,
  // rescaled from the 16-bit kernels.
  const int kernelBytes = r.bytes == 1 && r.scale.offset ? 1 : 2;
  const int32_t count = static_cast<int32_t>(
      std::min<int64_t>(std::max<int64_t>(plan.frames(), 0), kMaxKernelFrames));
  kernel_ = ChannelKernel::Prepare(plan.tone(), kernelBytes, count);
  fill_ = r.bytes == kernelBytes && !plan.dither();
  rescaling_ = RescalingOf(plan, kernelBytes == 1 ? 127.0 : 32767.0);
  if (plan.frames() > kMaxKernelFrames) {
    farSine_ = FarFrameSine::Prepare(plan.tone(), r.scale);
    farShaped_ = FarFrameShaped::Prepare(plan.tone(), r.scale);
    const double margin = farSine_ ? farSine_->Margin() : farShaped_ ? farShaped_->Margin() : 0;
    farMargin_ = margin + DitherWidening(plan);
  }
}

void FastChannel::PeriodSamples(int64_t first, int32_t n, int32_t* samples) const {
  std::copy_n(period_.data() + first, n, samples);
}

void FastChannel::ToneSamples(int64_t first, int32_t n, int32_t* samples) const {
  UnbiasedToneSamples(first, n, samples);
  AddBias(plan_.rule().bias, n, samples);
}

void FastChannel::SourceSamples(int64_t first, int32_t n, const double* source,
                                int32_t* samples) const {
  UnbiasedSourceSamples(first, n, source, samples);
  AddBias(plan_.rule().bias, n, samples);
}

void FastChannel::UnbiasedToneSamples(int64_t first, int32_t n, int32_t* samples) const {
  const int32_t kernelFrames =
      kernel_ ? static_cast<int32_t>(std::clamp<int64_t>(kMaxKernelFrames - first, 0, n)) : 0;
  double values[kMaxChunkFrames];
  if (kernelFrames > 0) {
    const int32_t at = static_cast<int32_t>(first);
    if (fill_) {
      kernel_->Fill(simd_, at, kernelFrames, samples);
    } else {
      const double margin =
          RescaledMargin(kernel_->Values(simd_, at, kernelFrames, values), rescaling_);
      DecideValues(first, kernelFrames, values, rescaling_.ratio, margin, samples);
    }
  }
  const int32_t far = n - kernelFrames;
  if (far == 0) return;
  if (farSine_) {
    farSine_->Values(first + kernelFrames, far, values, simd_);
  } else if (farShaped_) {
    farShaped_->Values(first + kernelFrames, far, values, simd_);
  } else {
    std::fill(samples + kernelFrames, samples + n, kUndecidedSample);
    return;
  }
  DecideValues(first + kernelFrames, far, values, 1.0, farMargin_, samples + kernelFrames);
}

// Samples of frames first .. first + n - 1 of a tone channel from their values times ratio, each
// within margin of the reference's value (the dither's widening included for dithered channels).
void FastChannel::DecideValues(int64_t first, int32_t n, double* values, double ratio,
                               double margin, int32_t* samples) const {
  if (plan_.rule().isFloat) return RunAt<ScaledFloats>(simd_, values, n, ratio, margin, samples);
  const double lowest = plan_.rule().lowest, highest = plan_.rule().highest;
  if (!plan_.dither()) {
    return RunAt<ScaledIntegers>(simd_, values, n, ratio, margin, lowest, highest, samples);
  }
  AddDither(plan_, simd_, first, n, values, ratio);
  for (int32_t j = 0; j < n; ++j) samples[j] = DecideInteger(values[j], margin, lowest, highest);
}

void FastChannel::UnbiasedSourceSamples(int64_t first, int32_t n, const double* source,
                                        int32_t* samples) const {
  const double lowest = plan_.rule().lowest, highest = plan_.rule().highest;
  if (!plan_.rule().isFloat && !plan_.dither()) {
    return RunAt<SourceIntegers>(simd_, source, n, offset_, scale_, lowest, highest, samples);
  }
  if (plan_.rule().isFloat) return RunAt<SourceFloats>(simd_, source, n, offset_, scale_, samples);
  double values[kMaxChunkFrames];
  for (int32_t j = 0; j < n; ++j) values[j] = (source[j] + offset_) * scale_;
  // Dithered integers.
  double margins[kMaxChunkFrames];
  for (int32_t j = 0; j < n; ++j) margins[j] = SourceMargin(values[j], true);
  AddDither(plan_, simd_, first, n, values, 1.0);
  for (int32_t j = 0; j < n; ++j) {
    samples[j] = DecideInteger(values[j], margins[j], lowest, highest);
  }
}

}  // namespace sorvel

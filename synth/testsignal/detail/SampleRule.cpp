// SPDX-License-Identifier: MIT
#include "synth/testsignal/detail/SampleRule.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>

#include "io/WaveHeader.h"
#include "synth/testsignal/SignalRenderer.h"
#include "synth/testsignal/SignalSources.h"

namespace sorvel {

// Turns one channel of a test signal into the constants its samples need, then evaluates single
// samples from them in long double. ChannelRuleOf picks the storage rule, and the ChannelPlan
// constructor derives period, tone and rest level from it. For sweeps and noise, SourceValues and
// then GateValues produce F, which Value scales; tones and periodic channels are computed from the
// frame index and ignore F. Finish turns the scaled value into the stored sample.
EncodingRule RuleOf(SampleEncoding encoding) {
  switch (encoding) {
    case SampleEncoding::kUnsigned8:
      return {{127.0L, true}, false, 0, 254, 1};
    case SampleEncoding::kSigned16:
      return {{32767.0L, false}, false, -32767, 32767, 2};
    case SampleEncoding::kSigned24:
      return {{8388607.0L, false}, false, -8388607, 8388607, 3};
    case SampleEncoding::kSigned32:
      // The lowest sample is -2147483647, which keeps INT32_MIN free for kUndecidedSample.
      return {{2147483647.0L, false}, false, -2147483647, 2147483647, 4};
    case SampleEncoding::kFloat32:
      // The limits of 0 are placeholders: Finish returns for floats before reading them and clamps
      // to -1 .. 1 itself.
      return {{1.0L, false}, true, 0, 0, 4};
  }
  return {};
}

EncodingRule ChannelRuleOf(const TestSignal& testSignal, int channel) {
  const StreamFormat& format = testSignal.format;
  const bool windowTone = testSignal.channel[channel].kind == SignalKind::kTone &&
                          (format.rate == 22050 || format.rate == 44100);
  if (format.encoding != SampleEncoding::kUnsigned8 || windowTone) return RuleOf(format.encoding);
  // The limits apply before the bias: at level 1 a value of 127 is stored as 255, 0 as 128 and
  // -127 as 1.
  return {{127.0L, false}, false, -128, 127, 1, 128};
}

StoredScale StoredScaleOf(const TestSignal& testSignal, int channel) {
  const EncodingRule rule = ChannelRuleOf(testSignal, channel);
  StoredScale scale;
  scale.isFloat = rule.isFloat;
  scale.bytes = rule.bytes;
  scale.unit = static_cast<double>(rule.scale.unit);
  if (rule.isFloat) return scale;
  scale.lowest = rule.lowest + rule.bias;
  scale.highest = rule.highest + rule.bias;
  scale.zero = rule.bias;
  // Under the offset rule the zero level depends on the tone's weights and level, so a whole plan
  // is built to get it, and its constructor may throw. A sine with the single weight 1 at level
  // 0.5 rests at 1 x 127 x 0.5 = 63.5.
  if (rule.scale.offset) scale.zero = static_cast<double>(ChannelPlan(testSignal, channel).rest());
  return scale;
}

void CheckRenderable(const StreamFormat& format) {
  // A signal of no frames has no data bytes either, so a size of 0 counts as a refusal only when
  // there are frames.
  if (DataBytes(format) == 0 && format.frames != 0) {
    throw std::invalid_argument("SignalRenderer: no file has this format");
  }
  if (format.channels < 1 || format.channels > kMaxChannels) {
    throw std::invalid_argument("SignalRenderer: channels must be 1 to 8");
  }
}

void CheckPeriod(const TestSignal& t) {
  for (int c = 0; c < t.format.channels; ++c) {
    const bool pink = t.channel[c].kind == SignalKind::kPinkNoise;
    // Fades and dither depend on the absolute frame, so a repeated period could not hold them.
    if (t.periodFrames > 0 && (pink || t.fadeFrames > 0 || t.tpdfDither)) {
      throw std::invalid_argument("SignalRenderer: a period with a fade, dither or pink noise");
    }
  }
  if (t.periodFrames < 0) throw std::invalid_argument("SignalRenderer: a negative period");
}

// The initialisers run in the order the members are declared: rule_ must stay declared before
// dither_, which reads it to switch dither off for float channels.
ChannelPlan::ChannelPlan(const TestSignal& testSignal, int channel)
    : signal_(testSignal.channel[channel]),
      rule_(ChannelRuleOf(testSignal, channel)),
      channel_(channel),
      rate_(testSignal.format.rate),
      frames_(testSignal.format.frames),
      fadeFrames_(testSignal.fadeFrames),
      dither_(testSignal.tpdfDither && !rule_.isFloat),
      seed_(testSignal.seed) {
  if (signal_.kind == SignalKind::kToneBurst) {
    if (signal_.burstFrames < 1) throw std::invalid_argument("ChannelPlan: a burst without a slot");
    burstShape_ = ToneBurstShape(signal_, rate_);
  }
  // For the other kinds period_ stays 0 even if the test signal sets periodFrames; Value and
  // FastChannel choose their path by it.
  if (IsPeriodicKind(signal_.kind)) {
    period_ = testSignal.periodFrames;
    components_ = PeriodicComponents(signal_, period_, seed_, channel_);
  }
  const bool tone = signal_.kind == SignalKind::kTone;
  // The gate acts on F alone, and a tone's value never reads F, so a tone's active range would
  // have no effect.
  if (tone && Gated()) {
    throw std::invalid_argument("SignalRenderer: only sweeps and noise may be active in part");
  }
  tone_ = {tone ? signal_.wave : int32_t{wkTri}, tone ? PhaseStep(signal_.freq, rate_) : 0.0,
           signal_.amp, signal_.harm.data()};
  // With a step that is not finite, even a harmonic of weight 0 can turn the sum into NaN, so none
  // may be skipped: -1 stops the loop below and sends SparseValue to Value. Otherwise weights 1,
  // 0, 0.5 and zeros after them give the indices 0 and 2 and a count of 2.
  harmonicCount_ = std::isfinite(tone_.phaseStep) ? 0 : -1;
  for (int k = 0; k < kHarmonicCount && harmonicCount_ >= 0; ++k) {
    if (signal_.harm[k] != 0) harmonics_[harmonicCount_++] = k;
  }
  if (signal_.kind == SignalKind::kSilence) {
    rest_ = rule_.scale.offset ? 128 : 0;
  } else if (rule_.scale.offset) {
    // The 8-bit rest: the sine's sum of (0 + 1) w_k, or the offset alone, at the scale.
    if (tone && signal_.wave == wkSin) {
      long double sum = 0;
      for (double w : signal_.harm) sum += 1 * w;
      // Grouped as in SparseValue, unit x level first, so the rest has the same bits as that sum
      // at frame 0, where every sine is 0.
      rest_ = sum * (rule_.scale.unit * tone_.amp);
    } else {
      rest_ = ScaledShapedValue(tone_, 0.0, rule_.scale);
    }
  }
}

long double ChannelPlan::Value(int64_t i, double f) const {
  if (signal_.kind == SignalKind::kSilence) return rest_;
  if (signal_.kind == SignalKind::kTone) return ScaledReferenceValue(tone_, i, rule_.scale);
  if (period_ > 0) {
    // The definition's sum, kept in extended precision, where a sweep's or noise's F is a double.
    const long double wave = PeriodicValue(components_, period_, i);
    return (rule_.scale.offset ? wave + 1 : wave) * (rule_.scale.unit * tone_.amp);
  }
  return ScaledShapedValue(tone_, f, rule_.scale);
}

void ChannelPlan::SourceValues(int64_t first, int64_t n, double* out, SimdLevel simd) const {
  if (signal_.kind == SignalKind::kWhiteNoise) {
    WhiteNoiseValues(seed_, channel_, first, n, out, simd);
  } else if (signal_.kind == SignalKind::kToneBurst) {
    ToneBurstValues(burstShape_, signal_.burstFrames, first, n, out);
  } else if (IsComposite(signal_.kind)) {
    // Composites also take the bits per sample, 24 for a 3-byte encoding, so their values may
    // differ between encodings.
    CompositeValues(signal_, rate_, 8 * rule_.bytes, first, n, out, simd);
  } else {
    SweepValues(signal_, rate_, frames_, first, n, out, simd);
  }
}

void ChannelPlan::GateValues(int64_t first, int64_t n, double* f) const {
  if (!Gated()) return;
  const int64_t from = signal_.activeFrom, frames = signal_.activeFrames;
  for (int64_t j = 0; j < n; ++j) {
    // k counts from the first active frame: with activeFrom 100 and 50 active frames, frame 99
    // gives -1 and frame 150 gives 50, both silent, while 100 to 149 take the fade's gain.
    const int64_t k = first + j - from;
    const double gain =
        k < 0 || k >= frames ? 0.0 : static_cast<double>(FadeGain(k, frames, signal_.activeFade));
    // Silent frames hold +0 whatever the noise's sign, so a float file's silence is all zero bits.
    f[j] = gain == 0 ? 0.0 : f[j] * gain;
  }
}

// A harmonic of weight 0 adds (s + o) x (+-0) = +-0 to the reference's sum, s = sinl of a finite
// argument being finite. The sum starts at +0, and a rounded sum is -0 only when both addends are
// -0, so it is never -0; and x + (+-0) = x for every other x. So skipping those harmonics leaves
// every bit of the sum as it is, wherever the step is finite.
long double ChannelPlan::SparseValue(int64_t i, double f) const {
  if (signal_.kind != SignalKind::kTone || tone_.wave != wkSin || harmonicCount_ < 0) {
    return Value(i, f);
  }
  const bool offset = rule_.scale.offset;
  const long double scale = rule_.scale.unit * tone_.amp;
  long double sum = 0;
  for (int h = 0; h < harmonicCount_; ++h) {
    const int k = harmonics_[h] + 1;
    const int64_t m = k * i;
    const long double s = std::sin(static_cast<long double>(m) * tone_.phaseStep);
    // The offset goes inside the sum, so it contributes the sum of the weights rather than 1, in
    // step with the rest computed in the constructor.
    sum += (offset ? s + 1 : s) * signal_.harm[k - 1];
  }
  return sum * scale;
}

int32_t ChannelPlan::RestSample() const {
  if (rule_.isFloat) return std::bit_cast<int32_t>(static_cast<float>(rest_));
  return static_cast<int32_t>(
             std::clamp<long double>(std::nearbyint(rest_), rule_.lowest, rule_.highest)) +
         rule_.bias;
}

// The order is fade, dither, rounding, clamping, bias. SettlePeriod calls this at both ends of an
// interval and takes equal results as proof for all values between, so the result must never fall
// as the value rises.
int32_t ChannelPlan::Finish(int64_t i, long double value) const {
  if (InFade(i)) {
    // A gain of 0 gives the rest itself: a negative value times 0 would store a float as -0.
    const long double gain = FadeGain(i, frames_, fadeFrames_);
    value =
        gain == 0 ? rest_ : (rule_.scale.offset ? rest_ + (value - rest_) * gain : value * gain);
  }
  if (rule_.isFloat) {
    // std::clamp would let a NaN through, so it becomes 0 first.
    const float stored = std::isnan(value) ? 0.0f : static_cast<float>(value);
    return std::bit_cast<int32_t>(std::clamp(stored, -1.0f, 1.0f));
  }
  if (dither_) value += static_cast<long double>(TpdfDither(seed_, channel_, i));
  const long double rounded = std::nearbyint(value);
  // The negated test also catches NaN, which is stored as the lowest sample. Both limits are
  // checked before the cast, as converting a NaN or an out-of-range value to int32_t is undefined.
  // Under the midpoint rule 130.2 rounds to 130, exceeds 127 and is stored as 127 + 128 = 255.
  if (!(rounded >= rule_.lowest)) return rule_.lowest + rule_.bias;
  if (rounded > rule_.highest) return rule_.highest + rule_.bias;
  return static_cast<int32_t>(rounded) + rule_.bias;
}

}  // namespace sorvel

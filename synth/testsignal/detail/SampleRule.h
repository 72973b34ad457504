// SPDX-License-Identifier: MIT
#pragma once
// Private to synth/testsignal: one channel of a TestSignal made ready for the sample arithmetic
// that SignalRenderer.h defines, and that arithmetic for one sample, as the reference evaluates it.

#include <cstdint>
#include <vector>

#include "runtime/Simd.h"
#include "synth/testsignal/Periodic.h"
#include "synth/testsignal/TestSignal.h"
#include "synth/windowtone/ReferenceRender.h"
#include "synth/windowtone/WaveKind.h"

namespace sorvel {

// Whether a kind is one of the composite signals of CompositeValues.
inline bool IsComposite(SignalKind kind) {
  return kind == SignalKind::kTwoTone || kind == SignalKind::kPolarity ||
         kind == SignalKind::kJTest;
}

// How an encoding stores a value.
struct EncodingRule {
  SampleScale scale;     // the value of a full-scale wave, and the 8-bit +1 offset
  bool isFloat = false;  // binary32; else an integer within lowest .. highest
  int32_t lowest = 0, highest = 0;
  int bytes = 0;     // per sample
  int32_t bias = 0;  // added after the clamping: 128 for the 8-bit midpoint rule
};

// The rule of an encoding as the window's formats have it (8-bit: (value + 1) x 127 A, 0..254).
EncodingRule RuleOf(SampleEncoding encoding);

// Throws std::invalid_argument for a period the signal cannot keep: with a fade, dither or the
// sequential pink noise, or periodic channels without a period.
void CheckPeriod(const TestSignal& testSignal);

// The rule of one channel of a test signal: RuleOf, except that 8-bit samples of everything but
// the window's own tones (tones at 22050 or 44100 Hz) sit on the unsigned midpoint:
// 128 + round(value x 127 A), clamped to 0..255.
EncodingRule ChannelRuleOf(const TestSignal& testSignal, int channel);

// Throws std::invalid_argument for a format no file can have (see WaveHeader): the formats the
// renderers refuse.
void CheckRenderable(const StreamFormat& format);

// A sample as it is stored: the integer sample, or the bits of the float. Never kUndecidedSample,
// which is no integer sample of any encoding and, as a float, -0, which no fast path decides.
inline constexpr int32_t kUndecidedSample = INT32_MIN;

// One channel of a test signal. Not copyable: the tone points at the plan's own harmonic weights.
class ChannelPlan {
 public:
  // Throws std::invalid_argument for a tone limited to some frames (see ChannelSignal).
  ChannelPlan(const TestSignal& testSignal, int channel);
  ChannelPlan(const ChannelPlan&) = delete;
  ChannelPlan& operator=(const ChannelPlan&) = delete;

  // Step 1: the value of frame i at the encoding's scale; f is the frame's F for sweeps and noise.
  long double Value(int64_t i, double f) const;
  // Steps 2 to 4: the stored sample of frame i whose value is `value`.
  int32_t Finish(int64_t i, long double value) const;
  // Both: the reference sample of frame i.
  int32_t Sample(int64_t i, double f) const { return Finish(i, Value(i, f)); }
  // The sample the channel rests at, where fades go: each frame of the silence around a signal.
  // No dither: the silence quantises nothing.
  int32_t RestSample() const;
  // The same sample, sooner: a sine's harmonics of weight 0 are skipped (see SparseValue).
  int32_t QuickSample(int64_t i, double f) const { return Finish(i, SparseValue(i, f)); }

  // F of frames first .. first + n - 1 of a sweep, white noise or a composite, whose frames any
  // block computes on its own, on `simd`'s vector unit (every unit gives the same bits).
  void SourceValues(int64_t first, int64_t n, double* out, SimdLevel simd) const;

  // Multiplies F of frames first .. first + n - 1 by the signal's gain over its active frames; a
  // channel active throughout is left as it is.
  void GateValues(int64_t first, int64_t n, double* f) const;
  bool Gated() const { return signal_.activeFrames >= 0; }

  // Whether frame i lies inside a fade.
  bool InFade(int64_t i) const {
    return fadeFrames_ > 0 && (i < fadeFrames_ || i >= frames_ - fadeFrames_);
  }

  const ChannelSignal& signal() const { return signal_; }
  long double rest() const { return rest_; }
  const ChannelTone& tone() const { return tone_; }
  const EncodingRule& rule() const { return rule_; }
  // A periodic channel's cosines and period (empty and 0 for the others).
  const std::vector<PeriodicComponent>& components() const { return components_; }
  int64_t period() const { return period_; }
  int channel() const { return channel_; }
  bool dither() const { return dither_; }
  uint64_t seed() const { return seed_; }
  int32_t rate() const { return rate_; }
  int64_t frames() const { return frames_; }

 private:
  ChannelSignal signal_;
  ChannelTone tone_;
  EncodingRule rule_;
  long double SparseValue(int64_t i, double f) const;

  std::vector<PeriodicComponent> components_;
  std::vector<double> burstShape_;  // a tone burst's values, computed once for every slot
  int64_t period_ = 0;
  long double rest_ = 0;                // the value a fade goes towards
  int harmonics_[kHarmonicCount] = {};  // a sine's harmonics of weight other than 0, k - 1
  int harmonicCount_ = 0;               // how many; -1 where none may be skipped
  int channel_;
  int32_t rate_;
  int64_t frames_;
  int64_t fadeFrames_;
  bool dither_;
  uint64_t seed_;
};

}  // namespace sorvel

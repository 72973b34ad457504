// SPDX-License-Identifier: MIT
// Looping: a tone moved to whole cycles of the loop renders a second period that carries on the
// first without a step, and signals that never repeat are told apart.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "synth/testsignal/LoopPeriod.h"
#include "synth/testsignal/SignalRenderer.h"

namespace sorvel {
namespace {

TestSignal Tone(double left, double right, SampleEncoding encoding, int32_t wave = wkSin) {
  TestSignal s;
  s.format = {48000, 2, encoding, 48000 * 3 / 10};  // 0.3 s
  for (ChannelSignal& c : s.channel) {
    c.kind = SignalKind::kTone;
    c.wave = wave;
    c.amp = 0.5;
    c.harm = {1, 0.5, 0.25, 0, 0, 0, 0, 0, 0, 0};
  }
  s.channel[0].freq = left;
  s.channel[1].freq = right;
  return s;
}

// A sample as a fraction of full scale.
double Value(const uint8_t* p, SampleEncoding encoding) {
  const int width = BytesPerSample(encoding);
  if (encoding == SampleEncoding::kUnsigned8) return (p[0] - 128) / 128.0;
  if (encoding == SampleEncoding::kFloat32) {
    float value = 0;
    std::memcpy(&value, p, sizeof value);
    return value;
  }
  int64_t value = 0;
  for (int k = 0; k < width; ++k) value |= int64_t{p[k]} << (8 * k);
  const int shift = 64 - 8 * width;
  return static_cast<double>((value << shift) >> shift) / std::ldexp(1.0, 8 * width - 1);
}

TEST(LoopPeriod, SnappedTonesRepeatWithoutAStep) {
  struct Case {
    double left, right;
    SampleEncoding encoding;
    int32_t wave;
  };
  // Continuous waves: a rectangle's or sawtooth's edge that falls exactly on a frame may take
  // either side of it, which is no step.
  const Case cases[] = {
      {466.16, 1000.2, SampleEncoding::kSigned24, wkSin},
      {997, 31.7, SampleEncoding::kSigned16, wkTri},
      {440.1, 19999.9, SampleEncoding::kFloat32, wkSin},
      {3.1, 0, SampleEncoding::kUnsigned8, wkSin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    const TestSignal original = Tone(c.left, c.right, c.encoding, c.wave);
    EXPECT_FALSE(LoopPeriod(original)) << "not on whole cycles before snapping";
    const TestSignal snapped = SnapTonesToLength(original);
    ASSERT_EQ(LoopPeriod(snapped), snapped.format.frames);
    for (int ch = 0; ch < 2; ++ch) {
      const double cycles = static_cast<double>(CyclesInLength(snapped, ch));
      EXPECT_NEAR(snapped.channel[ch].freq, original.channel[ch].freq, 0.5 / 0.3 + 1e-9);
      EXPECT_DOUBLE_EQ(snapped.channel[ch].freq, cycles * 48000 / snapped.format.frames);
    }
    // Two periods rendered in one go: the second is the first again, to the last bit or one
    // step of rounding at most, so playing the first twice is the same as playing on.
    TestSignal twice = snapped;
    twice.format.frames *= 2;
    SignalRenderer renderer(twice);
    const size_t half = static_cast<size_t>(snapped.format.frames) * renderer.FrameSize();
    std::vector<uint8_t> bytes(2 * half);
    renderer.Next(twice.format.frames, bytes);
    const int width = BytesPerSample(c.encoding);
    double worst = 0;
    for (size_t i = 0; i < half; i += static_cast<size_t>(width)) {
      worst = std::max(
          worst, std::abs(Value(&bytes[i], c.encoding) - Value(&bytes[half + i], c.encoding)));
    }
    const double step =
        c.encoding == SampleEncoding::kFloat32 ? 1e-6 : 1.0 / (1 << (8 * width - 1));
    EXPECT_LE(worst, step * 1.001);
  }
}

TEST(LoopPeriod, SignalsThatNeverRepeatAreNamedByChannel) {
  TestSignal s = SnapTonesToLength(Tone(440, 880, SampleEncoding::kSigned16));
  EXPECT_EQ(FirstChannelThatCannotLoop(s), -1);
  for (const SignalKind kind : {SignalKind::kExpSweep, SignalKind::kLinearSweep,
                                SignalKind::kWhiteNoise, SignalKind::kPinkNoise}) {
    TestSignal right = s;
    right.channel[1].kind = kind;
    EXPECT_FALSE(LoopPeriod(right));
    EXPECT_EQ(FirstChannelThatCannotLoop(right), 1);
    EXPECT_EQ(FirstChannelThatCannotLoop(SnapTonesToLength(right)), 1);
  }
  // A mono stream's unused right channel does not count.
  TestSignal mono = s;
  mono.format.channels = 1;
  mono.channel[1].kind = SignalKind::kWhiteNoise;
  EXPECT_EQ(LoopPeriod(mono), mono.format.frames);
}

}  // namespace
}  // namespace sorvel

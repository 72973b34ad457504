// SPDX-License-Identifier: MIT
// Tones past the vector kernels' reach of 2^21 frames: the margins of the far-frame sine and shaped
// waves, checked at every step exponent, and frame indices beyond 32 bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "synth/detail/KernelBounds.h"
#include "synth/testsignal/detail/FarFrameShaped.h"
#include "synth/testsignal/detail/FarFrameSine.h"
#include "synth/testsignal/detail/SampleRule.h"
#include "synth/windowtone/ReferenceRender.h"
#include "synth/windowtone/WaveParams.h"
#include "synth/windowtone/Waveforms.h"
#include "tests/testsignal/SignalRendererSupport.h"

namespace sorvel {
namespace {

using namespace signal_test;

// The proof behind the sine past the kernels' reach, checked: every value it decides from lies
// within its margin of the unrounded reference value, for steps of every binary exponent a double
// has, either sign, at frames from 2^21 to 2^40, at every encoding's scale. (Byte identity alone
// would miss a slightly wrong bound, whose errors rarely cross a rounding boundary.)
TEST(SignalRendererTest, FarFrameSineValuesLieWithinTheirMargin) {
  if (!kExtendedIsX87) GTEST_SKIP() << kNeedsX87;
  std::mt19937_64 random(2026);
  double worstShare = 0;
  for (int exponent = -1074; exponent <= 1023; ++exponent) {
    HarmonicWeights harm{};
    for (double& w : harm) w = random() % 3 == 0 ? 0.0 : static_cast<double>(random() % 101) / 550;
    harm[random() % kHarmonicCount] = 0.25;
    const double mantissa = 1 + static_cast<double>(random() >> 12) * 0x1p-52;
    const double step = (random() % 2 ? 1 : -1) * std::ldexp(mantissa, exponent);
    const ChannelTone tone{wkSin, step, random() % 4 ? 1.0 : 0.3, harm.data()};
    const SampleScale scale = RuleOf(kEncodings[random() % 5]).scale;
    const auto sine = FarFrameSine::Prepare(tone, scale);
    ASSERT_TRUE(sine) << exponent;
    for (int f = 0; f < 4; ++f) {
      // Half the frames where every harmonic takes the vector path (k i < 2^36), half beyond.
      const int64_t reach = int64_t{1} << (f % 2 == 0 ? 32 : 40);
      const int64_t i = kMaxKernelFrames + static_cast<int64_t>(random() % reach);
      double value;
      sine->Values(i, 1, &value);
      if (std::isnan(value)) continue;
      const long double error = std::fabs(value - ScaledReferenceValue(tone, i, scale));
      ASSERT_LE(error, sine->Margin()) << "step " << step << ", frame " << i;
      worstShare = std::max(worstShare, static_cast<double>(error / sine->Margin()));
    }
  }
  RecordProperty("worstShareOfMargin", std::to_string(worstShare));
}

// The reference's x87 product m step drops bits of m S (S the step's significand) and rounds a tie
// to the even significand. With S = 2^52 + 1 the dropped bits of m S are those of m, so frames
// m = 2^(s+11) + 2^(s-1) (+ 2^s) are ties of s dropped bits, rounded down (up): a wrong direction
// moves the argument by 2^s ulp of the step, far outside the margin.
TEST(SignalRendererTest, FarFrameSineRoundsTiesOfTheExtendedProductToEven) {
  if (!kExtendedIsX87) GTEST_SKIP() << kNeedsX87;
  const HarmonicWeights fundamental = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const SampleScale scale = RuleOf(SampleEncoding::kSigned32).scale;
  for (double sign : {1.0, -1.0}) {
    const ChannelTone tone{wkSin, sign * (1 + 0x1p-52), 1.0, fundamental.data()};
    const auto sine = FarFrameSine::Prepare(tone, scale);
    ASSERT_TRUE(sine);
    for (int s = 10; s <= 24; ++s) {
      for (int64_t odd : {0, 1}) {
        const int64_t i = (int64_t{1} << (s + 11)) + (int64_t{1} << (s - 1)) + (odd << s);
        double value;
        sine->Values(i, 1, &value);
        EXPECT_LE(std::fabs(value - ScaledReferenceValue(tone, i, scale)), sine->Margin())
            << "frame " << i << ", step " << tone.phaseStep;
      }
    }
  }
}

// The same for the triangle, the sawtooth and the rectangle, whose phase is the reference's own:
// steps of every exponent, frames from 2^21 to 2^40, every encoding's scale; a rectangle's value is
// either left undecided (NaN) or exactly the reference's side of its jump.
TEST(SignalRendererTest, FarFrameShapedValuesLieWithinTheirMargin) {
  if (!kExtendedIsX87) GTEST_SKIP() << kNeedsX87;
  std::mt19937_64 random(2027);
  double worstShare = 0;
  int64_t undecided = 0, values = 0;
  for (int exponent = -1074; exponent <= 1023; ++exponent) {
    const double mantissa = 1 + static_cast<double>(random() >> 12) * 0x1p-52;
    const double step = (random() % 2 ? 1 : -1) * std::ldexp(mantissa, exponent);
    for (int32_t wave : {wkTri, wkNok, wkRec}) {
      const ChannelTone tone{wave, step, random() % 4 ? 1.0 : 0.3, nullptr};
      const SampleScale scale = RuleOf(kEncodings[random() % 5]).scale;
      const auto shaped = FarFrameShaped::Prepare(tone, scale);
      ASSERT_TRUE(shaped) << exponent;
      constexpr int32_t kFrames = 4;
      const int64_t i = kMaxKernelFrames + static_cast<int64_t>(random() % (int64_t{1} << 40));
      double value[kFrames];
      shaped->Values(i, kFrames, value);
      for (int32_t j = 0; j < kFrames; ++j) {
        ++values;
        if (std::isnan(value[j])) {
          ++undecided;
          continue;
        }
        const long double error = std::fabs(value[j] - ScaledReferenceValue(tone, i + j, scale));
        ASSERT_LE(error, shaped->Margin())
            << "wave " << wave << ", step " << step << ", frame " << i + j;
        if (shaped->Margin() > 0) {
          worstShare = std::max(worstShare, static_cast<double>(error / shaped->Margin()));
        }
      }
    }
  }
  // Only rectangles within a hair of their jump are left undecided.
  EXPECT_LT(undecided, values / 100);
  RecordProperty("worstShareOfMargin", std::to_string(worstShare));
}

// The sine's harmonics beyond 2^31 / 10 frames: m = k x i is an int64, not a wrapped int32.
TEST(SignalRendererTest, FrameIndicesBeyondThirtyTwoBits) {
  const HarmonicWeights tenth = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  const ChannelTone tone{wkSin, PhaseStep(1000, 48000), 1.0, tenth.data()};
  const int64_t i = 3'000'000'007;
  const long double expected =
      std::sin(static_cast<long double>(10 * i) * tone.phaseStep) * (8388607.0L * tone.amp);
  EXPECT_EQ(ScaledReferenceValue(tone, i, {8388607.0L, false}), expected);
  // And at the window's frames the scaled value is the window's value.
  for (int32_t frame : {0, 1, 12345, 1322999}) {
    for (int bytes : {1, 2}) {
      EXPECT_EQ(ScaledReferenceValue(tone, frame, WindowScale(bytes)),
                ReferenceValue(tone, frame, bytes));
    }
  }
}

}  // namespace
}  // namespace sorvel

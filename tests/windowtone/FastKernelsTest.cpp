// SPDX-License-Identifier: MIT
// The vector kernels sample by sample against the reference, where the images are too long to build
// whole, and the proof of their margins checked at every step exponent and at their limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "runtime/Simd.h"
#include "synth/detail/KernelBounds.h"
#include "synth/windowtone/FastKernels.h"
#include "synth/windowtone/FastRender.h"
#include "synth/windowtone/Waveforms.h"
#include "tests/windowtone/FastRenderSupport.h"

namespace sorvel {
namespace {

using namespace fast_render_test;

// Every sample the kernel of one channel decides for frames first .. first + frames - 1, with every
// instruction set, equals the reference's; returns how many the kernel left to the reference.
int32_t ExpectKernelMatches(const ChannelTone& tone, int bytes, int32_t count, int32_t first,
                            int32_t frames) {
  const auto kernel = ChannelKernel::Prepare(tone, bytes, count);
  EXPECT_TRUE(kernel) << tone.phaseStep;
  if (!kernel) return frames;
  std::vector<int> reference(frames);
  for (int32_t j = 0; j < frames; ++j) reference[j] = ReferenceSample(tone, first + j, bytes);
  int32_t undecided = 0;
  for (SimdLevel level : SupportedSimdLevels()) {
    std::vector<int32_t> samples(frames);
    undecided = kernel->Fill(level, first, frames, samples.data());
    for (int32_t j = 0; j < frames; ++j) {
      if (samples[j] == kNeedsReference) continue;
      EXPECT_EQ(samples[j], reference[j])
          << "step " << tone.phaseStep << ", wave " << tone.wave << ", frame " << first + j << ", "
          << SimdLevelName(level);
      if (samples[j] != reference[j]) return undecided;
    }
  }
  return undecided;
}

// The end of the longest image carries the largest phases and so the widest error bounds: the
// kernels are compared sample by sample with the reference there, without building the whole image.
TEST(FastRenderTest, KernelsMatchTheReferenceAtTheEndOfThirtySeconds) {
  if (!kExtendedIsX87) GTEST_SKIP() << kNeedsX87;
  constexpr int32_t kCount = 30 * 44100, kFrames = 3000, kFirst = kCount - kFrames;
  const Setting settings[] = {
      {"", 4, 44100, kCount, {22050, kZeroDb, wkSin, kAllEqual}, {44100, kQuiet, wkSin, kRich}},
      {"", 4, 44100, kCount, {12543.85, kZeroDb, wkSin, kRich}, {-441, kZeroDb, wkSin, kTenth}},
      {"", 2, 44100, kCount, {22050, 0.5, wkSin, kAllEqual}, {30000, kZeroDb, wkSin, kRich}},
      {"", 4, 44100, kCount, {441, kZeroDb, wkNok}, {441, kZeroDb, wkRec}},
      {"", 4, 44100, kCount, {12543.85, kZeroDb, wkTri}, {-22050, kZeroDb, wkNok}},
      {"", 2, 44100, kCount, {22050, kZeroDb, wkRec}, {30000, kQuiet, wkTri}},
      // Past 2^24 radians: every harmonic reduced on its own, shaped waves at the reference's
      // phase.
      {"", 4, 44100, kCount, {100000, kZeroDb, wkSin, kRich}, {-1e6, kQuiet, wkSin, kAllEqual}},
      {"", 2, 44100, kCount, {3.5e9, kZeroDb, wkSin, kTenth}, {-1e300, 0.5, wkSin, kRich}},
      {"", 4, 44100, kCount, {100000, kZeroDb, wkTri}, {-1e6, kZeroDb, wkNok}},
      {"", 2, 44100, kCount, {4.4e12, kZeroDb, wkRec}, {1e300, kQuiet, wkNok}},
  };
  for (const Setting& setting : settings) {
    const TWaveParams p = ParamsOf(setting);
    ChannelTone tones[2];
    ChannelTones(p, tones);
    for (const ChannelTone& tone : tones) {
      ExpectKernelMatches(tone, FormatOf(p).bytesPerSample, kCount, kFirst, kFrames);
    }
  }
}

// At 90 kHz the phase reaches kMaxRotationPhase (2^24 radians) 29.7 s into the image: blocks before
// it rotate the fundamental, blocks after reduce each harmonic, and a block across it takes the
// latter.
TEST(FastRenderTest, KernelsMatchTheReferenceOnBothSidesOfTheRotationLimit) {
  constexpr int32_t kCount = 30 * 44100;
  const TWaveParams p =
      ParamsOf({"", 4, 44100, kCount, {90000, kZeroDb, wkSin, kRich}, {90000, kZeroDb, wkNok}});
  ChannelTone tones[2];
  ChannelTones(p, tones);
  const int32_t limit = static_cast<int32_t>(kMaxRotationPhase / tones[0].phaseStep);
  for (const ChannelTone& tone : tones) {
    for (int32_t first : {limit - 4096, limit - 1024, limit}) {
      ExpectKernelMatches(tone, 2, kCount, first, 2048);
    }
  }
}

// Random frequencies of every magnitude a double holds, and random frames of a 30 s image.
double RandomMagnitudeFrequency(std::mt19937& random) {
  std::uniform_real_distribution<double> log10Hz(-323, 308.25);
  return (random() % 2 ? 1 : -1) * std::pow(10.0, log10Hz(random));
}

TEST(FastRenderTest, RandomFrequenciesOfEveryMagnitudeMatchTheReference) {
  if (!kExtendedIsX87) GTEST_SKIP() << kNeedsX87;
  std::mt19937 random(300);
  for (int round = 0; round < 200; ++round) {
    Setting setting;
    setting.mode = 1 + random() % 4;
    setting.rate = random() % 2 ? 44100 : 22050;
    setting.count = 30 * setting.rate;
    setting.left = RandomChannel(random, setting.rate);
    setting.left.freq = RandomMagnitudeFrequency(random);
    const TWaveParams p = ParamsOf(setting);
    ChannelTone tones[2];
    ChannelTones(p, tones);
    const int32_t frames = 1 + random() % 200;
    const int32_t first = static_cast<int32_t>(random() % (p.Count - frames));
    ExpectKernelMatches(tones[0], FormatOf(p).bytesPerSample, p.Count, first, frames);
    if (testing::Test::HasFailure()) {
      FAIL() << "round " << round << ": freq " << p.Freq[0] << ", wave " << p.WaveL;
    }
    // Whole short images, so that the build around the kernels is exercised too.
    setting.count = 1 + random() % 500;
    setting.right = RandomChannel(random, setting.rate);
    setting.right.freq = RandomMagnitudeFrequency(random);
    const TWaveParams shortImage = ParamsOf(setting);
    ASSERT_EQ(
        FirstDifference(*RenderReference(shortImage, nullptr), *RenderFast(shortImage, nullptr)),
        "")
        << "round " << round << ": freq " << shortImage.Freq[0] << " / " << shortImage.Freq[1]
        << ", wave " << shortImage.WaveL << " / " << shortImage.WaveR;
  }
}

// The proof behind the kernels, checked: every value they decide from lies within the stated margin
// of the unrounded reference value. (Byte identity alone would miss a slightly wrong kernel, whose
// errors rarely cross a rounding boundary.)
// The largest distance of the values one channel's kernel decides from, for frames first .. first +
// frames - 1, from the unrounded reference values, as a share of the kernel's margin; fails where
// it exceeds the margin.
double WorstShareOfMargin(const ChannelTone& tone, int bytes, int32_t count, int32_t first,
                          int32_t frames) {
  const auto kernel = ChannelKernel::Prepare(tone, bytes, count);
  if (!kernel) return 0;
  std::vector<long double> reference(frames);
  for (int32_t j = 0; j < frames; ++j) reference[j] = ReferenceValue(tone, first + j, bytes);
  double worstShare = 0;
  for (SimdLevel level : SupportedSimdLevels()) {
    std::vector<double> values(frames);
    const double margin = kernel->Values(level, first, frames, values.data());
    for (int32_t j = 0; j < frames; ++j) {
      if (std::isnan(values[j])) continue;
      const long double error = std::fabs(values[j] - reference[j]);
      EXPECT_LE(error, margin) << "step " << tone.phaseStep << ", wave " << tone.wave << ", frame "
                               << first + j << ", " << SimdLevelName(level);
      if (error > margin) return INFINITY;
      worstShare = std::max(worstShare, static_cast<double>(error / margin));
    }
  }
  return worstShare;
}

TEST(FastRenderTest, KernelValuesLieWithinTheirMarginOfTheReference) {
  std::mt19937 random(7);
  double worstShare = 0;
  for (int round = 0; round < 120; ++round) {
    const int32_t rate = random() % 2 ? 44100 : 22050;
    const int bytes = 1 + random() % 2;
    ChannelSetting channel = RandomChannel(random, rate);
    channel.wave = static_cast<TWaveKind>(round % 4);
    const TWaveParams p = ParamsOf({"", bytes == 1 ? 1 : 3, rate, 30 * rate, channel, {}});
    ChannelTone tones[2];
    ChannelTones(p, tones);
    constexpr int32_t kFrames = 256;
    const int32_t first = static_cast<int32_t>(random() % (p.Count - kFrames));
    worstShare = std::max(worstShare, WorstShareOfMargin(tones[0], bytes, p.Count, first, kFrames));
    ASSERT_FALSE(HasFailure());
  }
  RecordProperty("worstShareOfMargin", std::to_string(worstShare));
}

// Phase steps of every binary exponent a double has, subnormal to the largest, either sign, at
// frames anywhere up to the kernels' limit kMaxKernelFrames: every region of the bits of 1 / (2 pi)
// that the sine's reduction reads, and both ways the shaped waves' phase is reduced.
TEST(FastRenderTest, KernelValuesLieWithinTheirMarginAtEveryStepExponent) {
  if (!kExtendedIsX87) GTEST_SKIP() << kNeedsX87;
  constexpr int32_t kCount = kMaxKernelFrames, kFrames = 6;
  std::mt19937_64 random(1074);
  double worstShare[4] = {};
  for (int exponent = -1074; exponent <= 1023; ++exponent) {
    const int bytes = 1 + random() % 2;
    std::mt19937 channelRandom(static_cast<uint32_t>(random()));
    ChannelSetting channel = RandomChannel(channelRandom, 44100);
    channel.wave = static_cast<TWaveKind>(exponent & 3);
    const TWaveParams p = ParamsOf({"", bytes == 1 ? 1 : 3, 44100, kCount, channel, {}});
    ChannelTone tones[2];
    ChannelTones(p, tones);
    const double mantissa = 1 + static_cast<double>(random() >> 12) * 0x1p-52;
    tones[0].phaseStep = (random() % 2 ? 1 : -1) * std::ldexp(mantissa, exponent);
    const int32_t first = static_cast<int32_t>(random() % (kCount - kFrames));
    double& worst = worstShare[channel.wave];
    worst = std::max(worst, WorstShareOfMargin(tones[0], bytes, kCount, first, kFrames));
    ASSERT_FALSE(HasFailure()) << "exponent " << exponent;
  }
  for (int wave = 0; wave < 4; ++wave) {
    RecordProperty("worstShareOfMargin" + std::to_string(wave), std::to_string(worstShare[wave]));
  }
}

// At frame 131075 the product of this step and the frame index is 2^70 - 324, which a double rounds
// up to 2^70: rounding it to 64 bits drops its 6 lowest bits, not the 7 of a product at or above
// 2^70 (which would move the argument by 64 radians).
TEST(FastRenderTest, ExtendedProductJustBelowAPowerOfTwo) {
  if (!kExtendedIsX87) GTEST_SKIP() << kNeedsX87;
  const double harm[kHarmonicCount] = {1};
  for (double step : {9006993101029268.0, -9006993101029268.0}) {
    const ChannelTone tone{wkSin, step, 1.0, harm};
    EXPECT_LT(WorstShareOfMargin(tone, 2, kMaxKernelFrames, 131075, 1), 1);
    ExpectKernelMatches(tone, 2, kMaxKernelFrames, 131070, 10);
  }
}

// A channel has a kernel exactly within the limits the proofs assume, and at those limits every
// value the kernel decides from still lies within its margin: the last frames of the longest
// image, and the loudest level allowed, at a phase small enough to rotate and at one far beyond.
TEST(FastRenderTest, KernelsExistExactlyWithinTheirLimits) {
  if (!kExtendedIsX87) GTEST_SKIP() << kNeedsX87;
  const double harm[kHarmonicCount] = {0.5, 0, 0.25, 0, 0, 0, 0, 0, 0, 0.25};
  // 16-bit samples, W = 1: the level bound s 2 (W + 1) < kMaxKernelValue is 32767 A < 2^38.
  const double loud = 0x1p23, tooLoud = 0x1p24;
  struct Case {
    const char* name;
    double step;
    double amp;
    int32_t count;
    bool hasKernel;
  };
  const Case cases[] = {
      {"longest image", 0.1, 1, kMaxKernelFrames, true},
      {"longest image at a huge phase", 1e300, 1, kMaxKernelFrames, true},
      {"one frame longer", 0.1, 1, kMaxKernelFrames + 1, false},
      {"level just within the bound", 0.1, loud, 4096, true},
      {"level just within at a huge phase", -3e9, loud, 4096, true},
      {"twice that level", 0.1, tooLoud, 4096, false},
      {"infinite step", INFINITY, 1, 4096, false},
      {"undefined step", NAN, 1, 4096, false},
      {"infinite level", 0.1, INFINITY, 4096, false},
  };
  for (const Case& c : cases) {
    for (int32_t wave : {wkSin, wkTri, wkNok, wkRec}) {
      const ChannelTone tone{wave, c.step, c.amp, harm};
      const auto kernel = ChannelKernel::Prepare(tone, 2, c.count);
      ASSERT_EQ(kernel.has_value(), c.hasKernel) << c.name << ", wave " << wave;
      if (!kernel) continue;
      EXPECT_LT(WorstShareOfMargin(tone, 2, c.count, c.count - 64, 64), 1)
          << c.name << ", wave " << wave;
      ExpectKernelMatches(tone, 2, c.count, c.count - 64, 64);
    }
  }
}

}  // namespace
}  // namespace sorvel

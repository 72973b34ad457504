// SPDX-License-Identifier: MIT
#include "synth/windowtone/FastRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "panel/HeadlessPanel.h"
#include "panel/ToneSettings.h"
#include "synth/detail/KernelBounds.h"
#include "synth/windowtone/FastKernels.h"
#include "synth/windowtone/Waveforms.h"

namespace sorvel {
namespace {

// The kernels' margins are proved against the reference in the x87 80-bit format. Where long double
// is wider (arm64), the reference rounds the phase i * step differently, which at huge phases moves
// it far; there the tests of margins and of identity at extreme magnitudes do not apply, and
// scripts/arm64-check.sh compares that architecture's images with an x86-64 build's instead.
constexpr const char* kNeedsX87 =
    "the margins are proved against x87 80-bit arithmetic; long double is wider here";

constexpr SliderPositions kFundamental = {100, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr SliderPositions kTenth = {0, 0, 0, 0, 0, 0, 0, 0, 0, 100};
constexpr SliderPositions kAllEqual = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
constexpr SliderPositions kRich = {100, 90, 80, 70, 60, 50, 40, 30, 20, 10};

// 10^(dB / 20) as a level field gives it.
double LevelAmp(const std::string& decibels) {
  ToneSettings s;
  LevelsFromText(s, decibels, decibels, '.');
  return s.Amp[0];
}

struct ChannelSetting {
  double freq = 440;
  double amp = 1;
  TWaveKind wave = wkSin;
  SliderPositions sliders = kFundamental;
};

struct Setting {
  std::string name;
  int32_t mode;  // 1 8-bit mono, 2 8-bit stereo, 3 16-bit mono, 4 16-bit stereo
  int32_t rate;
  int32_t count;
  ChannelSetting left, right;
};

void PrintTo(const Setting& setting, std::ostream* os) {
  *os << setting.name;
}

TWaveParams ParamsOf(const Setting& setting) {
  ToneSettings s;
  Initialise(s);
  const ChannelSetting* channels[2] = {&setting.left, &setting.right};
  for (Channel c : {kLeft, kRight}) {
    s.Freq[c] = channels[c]->freq;
    s.Amp[c] = channels[c]->amp;
    s.Wave[c] = channels[c]->wave;
    HarmonicsFromSliders(s, c, channels[c]->sliders);
  }
  s.SampleRate = setting.rate;
  s.SampleCount = setting.count;
  s.FormatMode = setting.mode;
  return ParamsFromSettings(s);
}

std::vector<SimdLevel> SupportedLevels() {
  std::vector<SimdLevel> levels;
  for (SimdLevel level : {SimdLevel::kSse2, SimdLevel::kAvx2, SimdLevel::kAvx512}) {
    if (SimdLevelSupported(level)) levels.push_back(level);
  }
  return levels;
}

// Empty when the images are equal, else where they first differ.
std::string FirstDifference(const WaveImage& expected, const WaveImage& actual) {
  if (expected.size() != actual.size()) {
    return "sizes " + std::to_string(expected.size()) + " and " + std::to_string(actual.size());
  }
  for (size_t i = 0; i < expected.size(); ++i) {
    if (expected.data()[i] != actual.data()[i]) {
      const size_t sampleBytes = expected.format().bytesPerSample;
      const size_t sample = (i - WaveImage::kHeaderSize) / sampleBytes;
      return "byte " + std::to_string(i) + " (frame " +
             std::to_string(sample / expected.format().channels) + ", channel " +
             std::to_string(sample % expected.format().channels) + ")";
    }
  }
  return "";
}

// The fast image of every instruction set, with one and with two threads, equals the reference.
void ExpectIdentical(const TWaveParams& p, const std::string& name) {
  const auto reference = RenderReference(p, nullptr);
  for (SimdLevel level : SupportedLevels()) {
    for (int threads : {1, 2}) {
      const auto fast = RenderFastWith(p, nullptr, {level, threads}, nullptr);
      EXPECT_EQ(FirstDifference(*reference, *fast), "")
          << name << " with " << SimdLevelName(level) << ", " << threads << " thread(s)";
    }
  }
}

class FastRenderIdentity : public testing::TestWithParam<Setting> {};

// A sine far above the audible range, where the last bits of the reference's phase decide the
// sample and a wider long double rounds them differently.
bool HasSineFarAboveHearing(const Setting& setting) {
  for (const ChannelSetting* c : {&setting.left, &setting.right}) {
    if (c->wave == wkSin && std::fabs(c->freq) > 1e5) return true;
  }
  return false;
}

TEST_P(FastRenderIdentity, MatchesReferenceByteForByte) {
  if (!kExtendedIsX87 && HasSineFarAboveHearing(GetParam())) GTEST_SKIP() << kNeedsX87;
  ExpectIdentical(ParamsOf(GetParam()), GetParam().name);
}

const double kZeroDb = 1.0;
const double kQuiet = LevelAmp("-37.25");
const double kMinusTen = LevelAmp("-10");

const Setting kBoundaries[] = {
    {"default", 1, 22050, 66150, {440, kMinusTen}, {440, kMinusTen}},
    {"sineAtRate",
     4,
     44100,
     8000,
     {44100, kZeroDb, wkSin, kAllEqual},
     {44100, kQuiet, wkSin, kRich}},
    {"sineAtHalfRate8", 2, 22050, 8000, {11025, kZeroDb, wkSin, kAllEqual}, {11025, 0.5, wkSin}},
    {"sineAtHalfRate16", 3, 44100, 8000, {22050, kZeroDb, wkSin, kAllEqual}, {}},
    {"sine441", 4, 44100, 8000, {441, kZeroDb, wkSin, kFundamental}, {441, kQuiet, wkSin, kTenth}},
    {"sine30000At22050",
     4,
     22050,
     8000,
     {30000, kZeroDb, wkSin, kRich},
     {30000, kQuiet, wkSin, kAllEqual}},
    {"sineHalfHertz", 2, 44100, 8000, {0.5, kZeroDb, wkSin, kTenth}, {0.5, kQuiet, wkSin, kRich}},
    {"sine12543",
     4,
     44100,
     8000,
     {12543.85, kZeroDb, wkSin, kAllEqual},
     {12543.85, kQuiet, wkSin, kTenth}},
    {"sineNegativeAndZero",
     4,
     44100,
     8000,
     {-440, kZeroDb, wkSin, kRich},
     {0, kZeroDb, wkSin, kAllEqual}},
    {"sineNegative8",
     2,
     22050,
     8000,
     {-12543.85, kQuiet, wkSin, kRich},
     {-0.5, kZeroDb, wkSin, kTenth}},
    {"sineHuge", 4, 44100, 3000, {1e300, kZeroDb, wkSin, kRich}, {1.5e6, kQuiet, wkSin, kAllEqual}},
    {"sineHugeNegative",
     2,
     22050,
     3000,
     {-1.7e308, kZeroDb, wkSin},
     {-4.4e18, kZeroDb, wkSin, kRich}},
    {"shapes441At0Db", 4, 44100, 8000, {441, kZeroDb, wkNok}, {441, kZeroDb, wkRec}},
    {"triangle441", 4, 44100, 8000, {441, kZeroDb, wkTri}, {441, kQuiet, wkTri}},
    {"shapes441Quiet8", 2, 44100, 8000, {441, kQuiet, wkNok}, {441, kQuiet, wkRec}},
    {"shapesAtRate", 4, 22050, 8000, {22050, kZeroDb, wkNok}, {22050, kZeroDb, wkTri}},
    {"shapesAtHalfRate", 2, 22050, 8000, {11025, kZeroDb, wkRec}, {11025, 0.5, wkNok}},
    {"shapes30000At22050", 4, 22050, 8000, {30000, kZeroDb, wkTri}, {30000, kQuiet, wkRec}},
    {"shapesHalfHertz", 4, 44100, 8000, {0.5, kZeroDb, wkNok}, {0.5, kZeroDb, wkRec}},
    {"shapes12543", 2, 44100, 8000, {12543.85, kZeroDb, wkTri}, {12543.85, kMinusTen, wkNok}},
    {"shapesNegative", 4, 44100, 8000, {-441, kZeroDb, wkNok}, {-441, kZeroDb, wkTri}},
    {"rectangleNegativeAndZero", 4, 44100, 8000, {-441, kZeroDb, wkRec}, {0, kZeroDb, wkNok}},
    {"shapesHuge", 4, 44100, 3000, {1e300, kZeroDb, wkTri}, {2e6, kZeroDb, wkNok}},
    {"shapesHugeNegative", 2, 22050, 3000, {-1e300, kZeroDb, wkRec}, {-3.3e15, kZeroDb, wkNok}},
    // Over 1 MiB of samples: the image lives in mapped huge pages rather than on the heap.
    {"shapesLarge", 4, 44100, 7 * 44100, {1000, kZeroDb, wkNok}, {523.25, kQuiet, wkTri}},
    {"monoIgnoresRight", 3, 22050, 5000, {1000, kQuiet, wkTri}, {1e300, kZeroDb, wkSin}},
    {"empty", 4, 44100, 0, {}, {}},
    {"oneFrame", 1, 22050, 1, {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Boundaries, FastRenderIdentity, testing::ValuesIn(kBoundaries),
                         [](const auto& info) { return info.param.name; });

// 440 Hz doubled k times, as the "*2" button reaches it.
constexpr double Octaves(int k) {
  double freq = 440;
  for (int i = 0; i < k; ++i) freq *= 2;
  return freq;
}

// Frequencies far above the rate, negative, at the ends of the double range and tiny: each
// harmonic's phase needs its own exact reduction, and shaped waves the reference's own phase. Short
// images (at most 0.1 s), as the reference needs microseconds for each of these samples.
const Setting kHighFrequencies[] = {
    {"sine90kHz",
     4,
     44100,
     4410,
     {90000, kZeroDb, wkSin, kRich},
     {-90000, kQuiet, wkSin, kAllEqual}},
    {"sine100kHz8",
     2,
     44100,
     4410,
     {100000, kZeroDb, wkSin, kAllEqual},
     {100000.01, kMinusTen, wkSin, kTenth}},
    {"sine1MHzMono", 3, 22050, 2205, {1e6, kZeroDb, wkSin, kRich}, {}},
    {"sineOctaves20And40",
     4,
     44100,
     3000,
     {Octaves(20), kZeroDb, wkSin, kRich},
     {Octaves(40), kQuiet, wkSin, kAllEqual}},
    {"sineOctaves80And200",
     2,
     22050,
     3000,
     {Octaves(80), kZeroDb, wkSin, kRich},
     {Octaves(200), 0.5, wkSin, kAllEqual}},
    {"sineOctaves600And1015",
     4,
     44100,
     2000,
     {Octaves(600), kZeroDb, wkSin, kRich},
     {Octaves(1015), kZeroDb, wkSin, kTenth}},
    {"sineLargestFinite",
     4,
     22050,
     2000,
     {DBL_MAX, kZeroDb, wkSin, kRich},
     {-DBL_MAX, kQuiet, wkSin, kAllEqual}},
    {"sineMinus1e300Mono8", 1, 44100, 3000, {-1e300, kMinusTen, wkSin, kRich}, {}},
    {"sineTiny",
     4,
     44100,
     3000,
     {1e-300, kZeroDb, wkSin, kAllEqual},
     {-2.5e-310, kZeroDb, wkSin, kRich}},
    // At level 0.5 the 8-bit values of a tiny phase sit on the tie 63.5, left to the reference.
    {"sineTinyOnATie8",
     2,
     22050,
     3000,
     {5e-324, 0.5, wkSin, kAllEqual},
     {1e-290, 0.5, wkSin, kRich}},
    {"shapes90kHz", 4, 44100, 4410, {90000, kZeroDb, wkTri}, {-90000, kZeroDb, wkNok}},
    {"shapes1MHz8", 2, 44100, 4410, {1e6, kQuiet, wkRec}, {1e6, kZeroDb, wkTri}},
    // The phase passes 2^53 periods, where the reduction turns to the exact remainder, at frame
    // 1500.
    {"shapesAcross2To53Periods",
     4,
     44100,
     3000,
     {2.65e17, kZeroDb, wkNok},
     {-2.65e17, kZeroDb, wkTri}},
    {"shapesOctaves100And400",
     4,
     22050,
     3000,
     {Octaves(100), kZeroDb, wkRec},
     {Octaves(400), kMinusTen, wkNok}},
    // The extended phase overflows the double after frame 352: phase 0 from there on.
    {"shapesLargestFinite8", 2, 22050, 1000, {DBL_MAX, kZeroDb, wkTri}, {-DBL_MAX, kZeroDb, wkNok}},
    {"shapesTinyMono", 3, 44100, 3000, {1e-300, kZeroDb, wkNok}, {}},
    {"shapesTiny8", 2, 44100, 3000, {-1e-300, 0.5, wkTri}, {5e-324, kZeroDb, wkRec}},
};

INSTANTIATE_TEST_SUITE_P(HighFrequencies, FastRenderIdentity, testing::ValuesIn(kHighFrequencies),
                         [](const auto& info) { return info.param.name; });

// A frequency as a person can reach it: a whole number, a two-decimal value, a fraction of the
// rate, a negative or a tiny one.
double RandomFrequency(std::mt19937& random, int32_t rate) {
  std::uniform_real_distribution<double> logHz(std::log(0.01), std::log(60000.0));
  const double hz = std::exp(logHz(random));
  switch (random() % 6) {
    case 0:
      return std::round(hz);
    case 1:
      return std::round(hz * 100) / 100;
    case 2:
      return rate / static_cast<double>(1 + random() % 8) * (1 + random() % 3);
    case 3:
      return -std::round(hz * 100) / 100;
    case 4:
      return hz * 1e-3;
    default:
      return hz;
  }
}

ChannelSetting RandomChannel(std::mt19937& random, int32_t rate) {
  ChannelSetting channel;
  channel.freq = RandomFrequency(random, rate);
  const int centibels = -static_cast<int>(random() % 6000);
  channel.amp = random() % 4 == 0 ? kZeroDb : LevelAmp(std::to_string(centibels / 100.0));
  channel.wave = static_cast<TWaveKind>(random() % 4);
  for (int& position : channel.sliders) position = random() % 3 == 0 ? 0 : random() % 101;
  return channel;
}

TEST(FastRenderTest, RandomShortSettingsMatchTheReference) {
  std::mt19937 random(20240611);
  for (int round = 0; round < 300; ++round) {
    Setting setting;
    setting.mode = 1 + random() % 4;
    setting.rate = random() % 2 ? 44100 : 22050;
    setting.count = 1 + random() % 6000;
    setting.left = RandomChannel(random, setting.rate);
    setting.right = RandomChannel(random, setting.rate);
    const TWaveParams p = ParamsOf(setting);
    const auto reference = RenderReference(p, nullptr);
    const auto fast = RenderFast(p, nullptr);
    ASSERT_EQ(FirstDifference(*reference, *fast), "")
        << "round " << round << ": mode " << p.Mode << ", rate " << p.Rate << ", count " << p.Count
        << ", freq " << p.Freq[0] << " / " << p.Freq[1] << ", wave " << p.WaveL << " / " << p.WaveR;
  }
}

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
  for (SimdLevel level : SupportedLevels()) {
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
  for (SimdLevel level : SupportedLevels()) {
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

TEST(FastRenderTest, UndecidedSamplesGoToTheReference) {
  // At half the rate the sines are tiny multiples of the rounding error of pi, so at level 0.5
  // every 8-bit value lies within a hair of 63.5 and the sign of that hair decides; frame 0 is the
  // tie itself, which rounds to even.
  const TWaveParams p =
      ParamsOf({"", 2, 22050, 4000, {11025, 0.5, wkSin, kAllEqual}, {11025, 0.5, wkNok}});
  FastRenderStats stats;
  const auto fast = RenderFastWith(p, nullptr, {}, &stats);
  EXPECT_GE(stats.referenceSamples, 1);
  EXPECT_EQ(FirstDifference(*RenderReference(p, nullptr), *fast), "");
  EXPECT_EQ(fast->data()[WaveImage::kHeaderSize], 64);
}

TEST(FastRenderTest, NearlyEverySampleIsDecidedByTheKernels) {
  const TWaveParams p =
      ParamsOf({"", 4, 44100, 44100, {440, kZeroDb, wkSin, kRich}, {12543.85, kQuiet, wkTri}});
  FastRenderStats stats;
  RenderFastWith(p, nullptr, {}, &stats);
  EXPECT_LE(stats.referenceSamples, 10);

  // So are those of phases far beyond 2^24 radians, and of tiny ones.
  const TWaveParams high =
      ParamsOf({"", 4, 44100, 44100, {1e300, kZeroDb, wkSin, kRich}, {-3e9, kQuiet, wkNok}});
  RenderFastWith(high, nullptr, {}, &stats);
  EXPECT_LE(stats.referenceSamples, 10);
  const TWaveParams tiny =
      ParamsOf({"", 4, 44100, 44100, {1e-300, kZeroDb, wkSin, kRich}, {-1e-300, kQuiet, wkTri}});
  RenderFastWith(tiny, nullptr, {}, &stats);
  EXPECT_LE(stats.referenceSamples, 10);

  // A non-finite phase step, which no field can produce, leaves whole channels to the reference.
  TWaveParams infinite = ParamsOf({"", 4, 44100, 2000, {440, kZeroDb, wkSin}, {440, kZeroDb}});
  infinite.Freq[0] = HUGE_VAL;
  RenderFastWith(infinite, nullptr, {}, &stats);
  EXPECT_GE(stats.referenceSamples, 2000);
  EXPECT_LE(stats.referenceSamples, 2010);
  EXPECT_EQ(FirstDifference(*RenderReference(infinite, nullptr), *RenderFast(infinite, nullptr)),
            "");
}

// The distinct positions of the reference's every-1000th-frame reports, in order.
std::vector<int> DistinctReferencePositions(const TWaveParams& p) {
  std::vector<int> positions;
  RenderReference(p, [&](int percent) {
    if (positions.empty() || positions.back() != percent) positions.push_back(percent);
  });
  return positions;
}

TEST(FastRenderTest, ReportsTheReferenceProgressPositionsFromTheCallingThread) {
  const auto caller = std::this_thread::get_id();
  for (int32_t count : {0, 1, 999, 1000, 1001, 4096, 66150, 99999, 661500, 1323000}) {
    const TWaveParams p =
        ParamsOf({"", 2, 44100, count, {441, kZeroDb, wkRec}, {440, kZeroDb, wkNok}});
    const std::vector<int> expected = DistinctReferencePositions(p);
    for (int threads : {1, 2, 3}) {
      std::vector<int> reported;
      bool onCaller = true;
      RenderFastWith(
          p,
          [&](int percent) {
            reported.push_back(percent);
            onCaller = onCaller && std::this_thread::get_id() == caller;
          },
          {std::nullopt, threads}, nullptr);
      EXPECT_EQ(reported, expected) << count << " frames, " << threads << " threads";
      EXPECT_TRUE(onCaller);
    }
  }
}

TEST(FastRenderTest, PlayBuildsWithTheFastPath) {
  // The reference reports every 1000th of 220500 frames, repeating positions; the fast build
  // reports each position once.
  ToneState state;
  HeadlessPanel panel(state);
  panel.waveButtons[kLeft] = {false, false, false, true};
  panel.format.playTimeText = "10";
  panel.SetRB();
  panel.Play();
  std::vector<int> expected = DistinctReferencePositions(state.PrevParams);
  expected.push_back(0);  // the bar returns to 0 after the build
  EXPECT_EQ(panel.progressHistory, expected);
}

}  // namespace
}  // namespace sorvel

// SPDX-License-Identifier: MIT
// The fast build makes the reference build's image, byte for byte: boundary settings, frequencies
// far beyond the rate, random settings, and the samples the kernels leave to the reference.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "runtime/Simd.h"
#include "synth/windowtone/FastRender.h"
#include "synth/windowtone/Waveforms.h"
#include "tests/windowtone/FastRenderSupport.h"

namespace sorvel {
namespace {

using namespace fast_render_test;

// The fast image of every instruction set, with one and with two threads, equals the reference.
void ExpectIdentical(const TWaveParams& p, const std::string& name) {
  const auto reference = RenderReference(p, nullptr);
  for (SimdLevel level : SupportedSimdLevels()) {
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

}  // namespace
}  // namespace sorvel

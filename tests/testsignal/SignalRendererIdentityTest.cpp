// SPDX-License-Identifier: MIT
// SignalRenderer's bytes are RenderSignalReference's: tones at every rate and encoding, sweeps,
// noise, fades and dither, in blocks of every size on any number of threads; and the reference
// arithmetic is needed for few samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/Simd.h"
#include "synth/detail/KernelBounds.h"
#include "synth/testsignal/SignalRenderer.h"
#include "synth/windowtone/Waveforms.h"
#include "tests/testsignal/SignalRendererSupport.h"

namespace sorvel {
namespace {

using namespace signal_test;

// Fast equals reference over frames first .. first + frames - 1, with every instruction set.
void ExpectMatchesReference(const TestSignal& testSignal, int64_t first, int64_t frames,
                            const std::string& name) {
  const std::vector<uint8_t> reference = RenderSignalReference(testSignal, first, frames);
  const size_t frameSize =
      size_t(testSignal.format.channels) * BytesPerSample(testSignal.format.encoding);
  for (SimdLevel level : SupportedSimdLevels()) {
    const auto fast = RenderFastRange(testSignal, first, frames, 1500, {level, 2});
    EXPECT_EQ(FirstDifference(reference, fast, frameSize, first), "")
        << name << ", " << SimdLevelName(level);
  }
}

struct TonePair {
  const char* name;
  ChannelSignal left, right;
};

// Tones across the whole range the kernels handle: harmonics, shaped waves, frequencies at the
// rate and half of it, negative, tiny and huge, levels 0 and 1.
std::vector<TonePair> TonePairs(int32_t rate) {
  const double quiet = std::pow(10.0, -37.25 / 20);
  return {
      {"sine1k", Tone(1000, 1), Tone(997, 0.5)},
      {"tenHarmonics", Tone(440, 1, wkSin, Rich()), Tone(-12543.85, quiet, wkSin, Rich())},
      {"shapes", Tone(1000, 1, wkTri), Tone(441, quiet, wkNok)},
      {"rectangles", Tone(1000, 1, wkRec), Tone(-3, 0.25, wkRec)},
      {"atRateAndHalf", Tone(rate, 1, wkSin, Rich()), Tone(rate / 2.0, 1, wkNok)},
      {"levelZero", Tone(440, 0, wkSin, Rich()), Tone(440, 0, wkTri)},
      {"tinyAndHalfHertz", Tone(1e-300, 1, wkSin, Rich()), Tone(0.5, 1, wkTri)},
      {"zeroHertz", Tone(0, 1, wkSin, Rich()), Tone(-0.0, 0.5, wkSin)},
      {"huge", Tone(1e300, 1, wkSin, Rich()), Tone(-2.65e17, 1, wkNok)},
      {"ultrasonic", Tone(1.5e6, quiet, wkSin, Rich()), Tone(90000, 1, wkRec)},
  };
}

constexpr int32_t kRates[] = {8000, 22050, 44100, 48000, 96000, 192000, 384000};

// Every rate, every encoding, every kind of tone: at the start, across 2^21 frames (where the
// kernels give way to the reference arithmetic) and far beyond.
TEST(SignalRendererTest, TonesMatchTheReferenceAtEveryRateAndEncoding) {
  if (!kExtendedIsX87) GTEST_SKIP() << kNeedsX87;
  constexpr int64_t kFrames = 600;
  const int64_t firsts[] = {0, kMaxKernelFrames - kFrames / 2, 3'000'000'000};
  for (int32_t rate : kRates) {
    for (SampleEncoding encoding : kEncodings) {
      for (const TonePair& pair : TonePairs(rate)) {
        const TestSignal testSignal =
            MakeTestSignal(rate, encoding, 3'000'001'000, pair.left, pair.right);
        for (int64_t first : firsts) {
          ExpectMatchesReference(testSignal, first, kFrames,
                                 std::string(pair.name) + " at " + std::to_string(rate) + " Hz " +
                                     EncodingName(encoding) + " from " + std::to_string(first));
        }
        ASSERT_FALSE(HasFailure());
      }
    }
  }
}

// Sweeps and noise, fades and dither, on every encoding: the fast encoding of F, the fade frames
// and the dithered samples equal the reference's, in blocks that split the pink noise's segments.
TEST(SignalRendererTest, SweepsNoiseFadesAndDitherMatchTheReference) {
  const double minus20 = 0.1;
  struct Case {
    const char* name;
    int32_t rate;
    ChannelSignal left, right;
    int64_t fadeFrames;
    bool dither;
  };
  const Case cases[] = {
      {"sweeps", 48000, Source(SignalKind::kExpSweep, 0.5, 20, 20000),
       Source(SignalKind::kLinearSweep, 1, 20000, 20), 0, false},
      {"noise", 44100, Source(SignalKind::kPinkNoise, minus20), Source(SignalKind::kWhiteNoise, 1),
       0, false},
      {"loudNoise", 8000, Source(SignalKind::kPinkNoise, 1), Source(SignalKind::kWhiteNoise, 0.9),
       0, true},
      {"fadedTones", 96000, Tone(1000, 1, wkSin, Rich()), Tone(441, 0.5, wkTri), 4000, false},
      {"fadedDitheredTones", 22050, Tone(997, 0.3, wkSin, Rich()), Tone(-5000, 1, wkRec), 700,
       true},
      {"fadedSweepAndNoise", 192000, Source(SignalKind::kExpSweep, 0.5, 20000, 20),
       Source(SignalKind::kPinkNoise, minus20), 1500, true},
      {"quietDitheredSine", 384000, Tone(1000, 1e-6), Tone(0.1, 3e-5, wkNok), 0, true},
  };
  constexpr int64_t kFrames = 12000;
  for (const Case& c : cases) {
    for (SampleEncoding encoding : kEncodings) {
      TestSignal testSignal = MakeTestSignal(c.rate, encoding, kFrames, c.left, c.right);
      testSignal.fadeFrames = c.fadeFrames;
      testSignal.tpdfDither = c.dither && encoding != SampleEncoding::kFloat32;
      testSignal.seed = 0x5eed;
      const auto reference = RenderSignalReference(testSignal);
      const size_t frameSize = 2 * size_t(BytesPerSample(encoding));
      for (int64_t block : {kFrames, int64_t{4097}, int64_t{999}}) {
        EXPECT_EQ(FirstDifference(reference, RenderFastRange(testSignal, 0, kFrames, block),
                                  frameSize, 0),
                  "")
            << c.name << " " << EncodingName(encoding) << " in blocks of " << block;
      }
    }
    ASSERT_FALSE(HasFailure());
  }
}

// Whole short streams in blocks of every size, mono and stereo, split across threads.
TEST(SignalRendererTest, BlockSizesAndThreadsDoNotChangeTheBytes) {
  const TestSignal stereo = MakeTestSignal(48000, SampleEncoding::kSigned24, 300000,
                                           Tone(1000, 1, wkSin, Rich()), Tone(441, 1, wkTri));
  TestSignal mono = stereo;
  mono.format.channels = 1;
  TestSignal monoFloat = mono;
  monoFloat.format.encoding = SampleEncoding::kFloat32;
  for (const TestSignal& testSignal : {stereo, mono, monoFloat}) {
    const auto whole =
        RenderFastRange(testSignal, 0, testSignal.format.frames, testSignal.format.frames);
    for (int64_t block : {1, 4095, 4097, 65536}) {
      for (int threads : {1, 2, 3}) {
        EXPECT_EQ(RenderFastRange(testSignal, 0, testSignal.format.frames, block,
                                  {std::nullopt, threads}),
                  whole)
            << block << " frames a block, " << threads << " threads";
      }
    }
    EXPECT_EQ(FirstDifference(
                  RenderSignalReference(testSignal, 290000, 10000),
                  RenderFastRange(testSignal, 290000, 10000, 10000),
                  testSignal.format.channels * BytesPerSample(testSignal.format.encoding), 290000),
              "");
  }
}

// The kernels decide nearly every sample of every encoding; the reference only where a value lies
// within a hair of a rounding boundary. The hair is a few units of 2^-44 of full scale for the sine
// (at the 32-bit scale 2^-13 LSB, and for float more than the binary32 spacing of values within
// about 1e-5 of zero, which a sine close to 1/48 of the rate passes often), and wider for the
// shaped waves, whose phase error bound grows with the phase.
TEST(SignalRendererTest, NearlyEverySampleIsDecidedByTheKernels) {
  struct Case {
    ChannelSignal tone;
    SampleEncoding encoding;
    int64_t mostReferenceSamples;  // of 48000
  };
  const Case cases[] = {
      {Tone(997, 1, wkSin, Rich()), SampleEncoding::kSigned24, 10},
      {Tone(997, 1, wkSin, Rich()), SampleEncoding::kSigned32, 30},
      {Tone(997, 1, wkSin, Rich()), SampleEncoding::kFloat32, 480},
      {Tone(1234.5, 1, wkSin), SampleEncoding::kFloat32, 10},
      {Tone(-1e6, 0.3, wkSin, Rich()), SampleEncoding::kSigned32, 10},
      {Tone(12543.85, 0.3, wkTri), SampleEncoding::kSigned24, 10},
      {Tone(12543.85, 0.3, wkNok), SampleEncoding::kFloat32, 480},
      {Tone(12543.85, 0.3, wkTri), SampleEncoding::kSigned32, 1440},
  };
  for (const Case& c : cases) {
    TestSignal testSignal = MakeTestSignal(48000, c.encoding, 48000, c.tone, c.tone);
    testSignal.format.channels = 1;
    int64_t reference = 0;
    RenderFastRange(testSignal, 0, 48000, 48000, {}, &reference);
    EXPECT_LE(reference, c.mostReferenceSamples)
        << EncodingName(c.encoding) << " wave " << c.tone.wave << " at " << c.tone.freq << " Hz";
  }
  // Past the kernels' reach, the sine's harmonics reduced one by one and the shaped waves on the
  // reference's own phase decide as many (where long double is x87's: elsewhere the reference
  // arithmetic takes those frames). The shaped waves' margin no longer grows with the phase.
  if (!kExtendedIsX87) return;
  const ChannelSignal farTones[] = {Tone(997, 1, wkSin, Rich()), Tone(12543.85, 0.3, wkTri),
                                    Tone(12543.85, 0.3, wkNok), Tone(1000, 1, wkRec)};
  for (const ChannelSignal& tone : farTones) {
    for (SampleEncoding encoding : kEncodings) {
      TestSignal testSignal = MakeTestSignal(48000, encoding, int64_t{1} << 32, tone, tone);
      testSignal.format.channels = 1;
      int64_t reference = 0;
      RenderFastRange(testSignal, int64_t{1} << 31, 48000, 48000, {}, &reference);
      EXPECT_LE(reference, encoding == SampleEncoding::kFloat32 ? 480 : 30)
          << EncodingName(encoding) << " wave " << tone.wave << " past 2^31 frames";
    }
  }
}

}  // namespace
}  // namespace sorvel

// SPDX-License-Identifier: MIT
#include "synth/testsignal/SignalRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "panel/HeadlessPanel.h"
#include "panel/ToneSettings.h"
#include "synth/detail/KernelBounds.h"
#include "synth/testsignal/detail/FarFrameSine.h"
#include "synth/testsignal/detail/SampleRule.h"
#include "synth/windowtone/FastRender.h"
#include "synth/windowtone/ReferenceRender.h"
#include "synth/windowtone/WaveParams.h"
#include "synth/windowtone/Waveforms.h"

namespace sorvel {
namespace {

constexpr const char* kNeedsX87 =
    "the kernels' margins are proved against x87 80-bit arithmetic; long double is wider here";

constexpr HarmonicWeights kFundamental = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Ten harmonics as the window's sliders 100, 90 .. 10 give them.
HarmonicWeights Rich() {
  HarmonicWeights w{};
  for (int k = 0; k < kHarmonicCount; ++k) w[k] = (100 - 10 * k) / 550.0;
  return w;
}

ChannelSignal Tone(double freq, double amp, int32_t wave = wkSin,
                   const HarmonicWeights& harm = kFundamental) {
  ChannelSignal s;
  s.kind = SignalKind::kTone;
  s.wave = wave;
  s.freq = freq;
  s.amp = amp;
  s.harm = harm;
  return s;
}

TestSignal MakeTestSignal(int32_t rate, SampleEncoding encoding, int64_t frames,
                          const ChannelSignal& left, const ChannelSignal& right) {
  TestSignal testSignal;
  testSignal.format = {rate, 2, encoding, frames};
  testSignal.channel[0] = left;
  testSignal.channel[1] = right;
  return testSignal;
}

const char* EncodingName(SampleEncoding e) {
  switch (e) {
    case SampleEncoding::kUnsigned8:
      return "u8";
    case SampleEncoding::kSigned16:
      return "s16";
    case SampleEncoding::kSigned24:
      return "s24";
    case SampleEncoding::kSigned32:
      return "s32";
    default:
      return "f32";
  }
}

constexpr SampleEncoding kEncodings[] = {SampleEncoding::kUnsigned8, SampleEncoding::kSigned16,
                                         SampleEncoding::kSigned24, SampleEncoding::kSigned32,
                                         SampleEncoding::kFloat32};

std::vector<SimdLevel> SupportedLevels() {
  std::vector<SimdLevel> levels;
  for (SimdLevel level : {SimdLevel::kSse2, SimdLevel::kAvx2, SimdLevel::kAvx512}) {
    if (SimdLevelSupported(level)) levels.push_back(level);
  }
  return levels;
}

// Frames first .. first + frames - 1 through SignalRenderer, in blocks of `block` frames.
std::vector<uint8_t> RenderFastRange(const TestSignal& testSignal, int64_t first, int64_t frames,
                                     int64_t block, const SignalRenderOptions& options = {},
                                     int64_t* referenceSamples = nullptr) {
  SignalRenderer renderer(testSignal, options);
  renderer.SkipTo(first);
  std::vector<uint8_t> data(static_cast<size_t>(frames) * renderer.FrameSize());
  for (int64_t done = 0; done < frames;) {
    const int64_t n = std::min(block, frames - done);
    renderer.Next(n, std::span(data).subspan(static_cast<size_t>(done) * renderer.FrameSize()));
    done += n;
  }
  if (referenceSamples) *referenceSamples = renderer.ReferenceSamples();
  return data;
}

// Empty when equal, else the first differing sample.
std::string FirstDifference(const std::vector<uint8_t>& expected,
                            const std::vector<uint8_t>& actual, size_t frameSize, int64_t first) {
  if (expected.size() != actual.size()) {
    return "sizes " + std::to_string(expected.size()) + " and " + std::to_string(actual.size());
  }
  const auto mismatch = std::mismatch(expected.begin(), expected.end(), actual.begin());
  if (mismatch.first == expected.end()) return "";
  const size_t at = static_cast<size_t>(mismatch.first - expected.begin());
  return "frame " + std::to_string(first + static_cast<int64_t>(at / frameSize)) + ", byte " +
         std::to_string(at % frameSize);
}

// Fast equals reference over frames first .. first + frames - 1, with every instruction set.
void ExpectMatchesReference(const TestSignal& testSignal, int64_t first, int64_t frames,
                            const std::string& name) {
  const std::vector<uint8_t> reference = RenderSignalReference(testSignal, first, frames);
  const size_t frameSize =
      size_t(testSignal.format.channels) * BytesPerSample(testSignal.format.encoding);
  for (SimdLevel level : SupportedLevels()) {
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

ChannelSignal Source(SignalKind kind, double amp, double freq = 0, double endFreq = 0) {
  ChannelSignal s;
  s.kind = kind;
  s.amp = amp;
  s.freq = freq;
  s.endFreq = endFreq;
  return s;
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

// The fade leaves the middle alone and goes towards each encoding's rest: 0, and for 8-bit the
// tone's own rest, 127 A times the sum of the weights (here a sine of weights summing to 1 at
// level 0.5: 63.5, so 63 or 64 at the ends).
TEST(SignalRendererTest, FadesGoTowardsTheRest) {
  constexpr int64_t kFrames = 20000, kFade = 2000;
  for (SampleEncoding encoding : kEncodings) {
    TestSignal testSignal = MakeTestSignal(48000, encoding, kFrames, Tone(1000, 0.5, wkSin, Rich()),
                                           Source(SignalKind::kWhiteNoise, 1));
    const auto plain = RenderFastRange(testSignal, 0, kFrames, kFrames);
    testSignal.fadeFrames = kFade;
    const auto faded = RenderFastRange(testSignal, 0, kFrames, kFrames);
    const size_t frameSize = 2 * size_t(BytesPerSample(encoding));
    EXPECT_TRUE(std::equal(plain.begin() + kFade * frameSize, plain.end() - kFade * frameSize,
                           faded.begin() + kFade * frameSize))
        << EncodingName(encoding);
    EXPECT_NE(std::vector(plain.begin(), plain.begin() + kFade * frameSize),
              std::vector(faded.begin(), faded.begin() + kFade * frameSize));
    if (encoding == SampleEncoding::kUnsigned8) {
      for (size_t at : {size_t{0}, faded.size() - 2}) EXPECT_NEAR(faded[at], 63.5, 0.5) << at;
      EXPECT_NEAR(faded[1], 127, 1);  // the noise rests at the middle
    } else {
      // Both channels' first and last samples are within a few steps of 0.
      for (size_t at : {size_t{0}, faded.size() - frameSize}) {
        for (size_t b = 1; b < frameSize / 2; ++b) {
          const uint8_t high = faded[at + b];
          EXPECT_TRUE(encoding == SampleEncoding::kFloat32 || high == 0 || high == 0xFF)
              << EncodingName(encoding) << " byte " << at + b;
        }
      }
    }
  }
}

// TPDF dither moves a sample by at most one step and moves some; the same seed gives the same
// bytes, another seed others.
TEST(SignalRendererTest, DitherMovesSamplesByAtMostOneStep) {
  TestSignal testSignal = MakeTestSignal(48000, SampleEncoding::kSigned16, 48000,
                                         Tone(1000, 0.5, wkSin), Tone(440, 0.25, wkNok));
  const auto plain = RenderFastRange(testSignal, 0, 48000, 48000);
  testSignal.tpdfDither = true;
  const auto dithered = RenderFastRange(testSignal, 0, 48000, 48000);
  EXPECT_EQ(RenderFastRange(testSignal, 0, 48000, 7000), dithered);
  int moved = 0;
  for (size_t at = 0; at < plain.size(); at += 2) {
    const int a = static_cast<int16_t>(plain[at] | plain[at + 1] << 8);
    const int b = static_cast<int16_t>(dithered[at] | dithered[at + 1] << 8);
    EXPECT_LE(std::abs(a - b), 1) << at;
    moved += a != b;
  }
  EXPECT_GT(moved, 48000 / 4);
  testSignal.seed = 1;
  EXPECT_NE(RenderFastRange(testSignal, 0, 48000, 48000), dithered);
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
  // Past the kernels' reach, the sine's harmonics reduced one by one decide as many (where long
  // double is x87's: elsewhere the reference arithmetic takes those frames).
  if (!kExtendedIsX87) return;
  const ChannelSignal far = Tone(997, 1, wkSin, Rich());
  for (SampleEncoding encoding : kEncodings) {
    TestSignal testSignal = MakeTestSignal(48000, encoding, int64_t{1} << 32, far, far);
    testSignal.format.channels = 1;
    int64_t reference = 0;
    RenderFastRange(testSignal, int64_t{1} << 31, 48000, 48000, {}, &reference);
    EXPECT_LE(reference, encoding == SampleEncoding::kFloat32 ? 480 : 30)
        << EncodingName(encoding) << " past 2^31 frames";
  }
  for (const Case& c : cases) {
    TestSignal testSignal = MakeTestSignal(48000, c.encoding, 48000, c.tone, c.tone);
    testSignal.format.channels = 1;
    int64_t reference = 0;
    RenderFastRange(testSignal, 0, 48000, 48000, {}, &reference);
    EXPECT_LE(reference, c.mostReferenceSamples)
        << EncodingName(c.encoding) << " wave " << c.tone.wave << " at " << c.tone.freq << " Hz";
  }
}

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
      const int64_t i = kMaxKernelFrames + static_cast<int64_t>(random() % (int64_t{1} << 40));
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

// A tone's samples at the 24-bit and 32-bit scales and in float are the window's arithmetic at
// another unit: the 16-bit sample scaled up stays within a step of the rounding of the scale.
TEST(SignalRendererTest, WiderEncodingsScaleTheSixteenBitValue) {
  const TestSignal s16 =
      MakeTestSignal(48000, SampleEncoding::kSigned16, 200, Tone(1000, 0.5), Tone(1000, 0.5));
  TestSignal s24 = s16, s32 = s16, f32 = s16;
  s24.format.encoding = SampleEncoding::kSigned24;
  s32.format.encoding = SampleEncoding::kSigned32;
  f32.format.encoding = SampleEncoding::kFloat32;
  const auto a = RenderFastRange(s16, 0, 200, 200), b = RenderFastRange(s24, 0, 200, 200),
             c = RenderFastRange(s32, 0, 200, 200), d = RenderFastRange(f32, 0, 200, 200);
  for (int j = 0; j < 400; ++j) {
    const double x = static_cast<int16_t>(a[2 * j] | a[2 * j + 1] << 8) / 32767.0;
    const int32_t y24 = (b[3 * j] | b[3 * j + 1] << 8 | b[3 * j + 2] << 16) << 8 >> 8;
    const int32_t y32 = static_cast<int32_t>(c[4 * j] | c[4 * j + 1] << 8 | c[4 * j + 2] << 16 |
                                             uint32_t(c[4 * j + 3]) << 24);
    float f;
    std::memcpy(&f, &d[4 * j], 4);
    EXPECT_NEAR(y24 / 8388607.0, x, 0.6 / 32767);
    EXPECT_NEAR(y32 / 2147483647.0, y24 / 8388607.0, 0.6 / 8388607);
    EXPECT_NEAR(f, y32 / 2147483647.0, 1e-7);
    const double exact = 0.5 * std::sin(2 * M_PI * 1000 * (j / 2) / 48000);
    EXPECT_NEAR(f, exact, 1e-7);
  }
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

// ---- The window's formats: the same bytes as the window's build.

struct WindowCase {
  const char* name;
  int32_t mode;  // 1 8-bit mono, 2 8-bit stereo, 3 16-bit mono, 4 16-bit stereo
  int32_t rate;
  int32_t count;
  double freq[2];
  double amp[2];
  int32_t wave[2];
  SliderPositions sliders[2];
};

constexpr SliderPositions kOne = {100, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr SliderPositions kDown = {100, 90, 80, 70, 60, 50, 40, 30, 20, 10};
constexpr SliderPositions kUp = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100};

TWaveParams ParamsOf(const WindowCase& w) {
  ToneSettings s;
  Initialise(s);
  for (Channel c : {kLeft, kRight}) {
    s.Freq[c] = w.freq[c];
    s.Amp[c] = w.amp[c];
    s.Wave[c] = w.wave[c];
    HarmonicsFromSliders(s, c, w.sliders[c]);
  }
  s.SampleRate = w.rate;
  s.SampleCount = w.count;
  s.FormatMode = w.mode;
  return ParamsFromSettings(s);
}

// A window record as a TestSignal: the same doubles, the format named.
TestSignal TestSignalOf(const TWaveParams& p) {
  const WaveFormat f = FormatOf(p);
  TestSignal testSignal;
  testSignal.format = {
      p.Rate, f.channels,
      f.bytesPerSample == 1 ? SampleEncoding::kUnsigned8 : SampleEncoding::kSigned16, p.Count};
  const double* harm[2] = {p.HarmL, p.HarmR};
  const int32_t wave[2] = {p.WaveL, p.WaveR};
  for (int c = 0; c < 2; ++c) {
    testSignal.channel[c] = Tone(p.Freq[c], p.Amp[c], wave[c]);
    std::copy(harm[c], harm[c] + kHarmonicCount, testSignal.channel[c].harm.begin());
  }
  return testSignal;
}

std::vector<uint8_t> DataOf(const WaveImage& image) {
  return {image.data() + WaveImage::kHeaderSize, image.data() + image.size()};
}

TEST(SignalRendererTest, WindowFormatsRenderTheWindowsBytes) {
  const double minusTen = std::pow(10.0, -0.5);
  const WindowCase cases[] = {
      {"startUp", 1, 22050, 66150, {440, 440}, {minusTen, minusTen}, {wkSin, wkSin}, {kOne, kOne}},
      {"stereo8", 2, 44100, 44100, {1000, 523.25}, {1, 0.5}, {wkSin, wkTri}, {kDown, kOne}},
      {"mono16", 3, 22050, 22050, {12543.85, 0}, {1, 1}, {wkNok, wkSin}, {kOne, kOne}},
      {"stereo16Shapes", 4, 44100, 10 * 44100, {441, -441}, {1, 1}, {wkRec, wkNok}, {kOne, kOne}},
      {"highAndNegative",
       4,
       22050,
       20000,
       {1.5e6, -90000},
       {1, minusTen},
       {wkSin, wkSin},
       {kDown, kUp}},
      {"onATie8", 2, 22050, 4000, {11025, 11025}, {0.5, 0.5}, {wkSin, wkNok}, {kUp, kOne}},
      // The window's largest and most expensive image.
      {"worstCase",
       4,
       44100,
       30 * 44100,
       {440, 440 * (659.26 / 440)},
       {1, 1},
       {wkSin, wkSin},
       {kDown, kUp}},
  };
  for (const WindowCase& w : cases) {
    const TWaveParams p = ParamsOf(w);
    const TestSignal testSignal = TestSignalOf(p);
    const auto window = DataOf(*RenderFast(p, nullptr));
    const size_t frameSize = FormatOf(p).FrameSize();
    EXPECT_EQ(
        FirstDifference(window, RenderFastRange(testSignal, 0, p.Count, 1 << 20), frameSize, 0), "")
        << w.name;
    if (p.Count <= 100000) {
      EXPECT_EQ(FirstDifference(window, RenderSignalReference(testSignal), frameSize, 0), "")
          << w.name;
    }
  }
}

// Through the window's own commands: the image Play builds.
TEST(SignalRendererTest, ThePanelsImageHasTheSameBytes) {
  ToneState state;
  HeadlessPanel panel(state);
  panel.format.monoChecked = false;
  panel.format.eightBitChecked = false;
  panel.format.rate44100Checked = true;
  panel.format.rate22050Checked = false;
  panel.format.playTimeText = "2";
  panel.freqText[kRight] = "659.26";
  panel.waveButtons[kRight] = {false, false, true, false};
  panel.sliders[kLeft] = kDown;
  panel.SetRB();
  ASSERT_FALSE(panel.Play());
  const TestSignal testSignal = TestSignalOf(state.PrevParams);
  EXPECT_EQ(testSignal.format.channels, 2);
  EXPECT_EQ(RenderFastRange(testSignal, 0, testSignal.format.frames, 65536),
            DataOf(*state.WaveStream));
}

}  // namespace
}  // namespace sorvel

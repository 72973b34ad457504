// SPDX-License-Identifier: MIT
// The composite signals against their formulas: two tones and the polarity signal evaluated
// plainly in extended precision, the jitter pattern as its integers; and the renderer's bytes
// against the reference's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "synth/testsignal/SignalRenderer.h"
#include "synth/testsignal/SignalSources.h"
#include "tests/testsignal/SignalRendererSupport.h"

namespace sorvel {
namespace {

using namespace signal_test;

constexpr long double kTwoPiL = 6.28318530717958647692528676655900577L;

ChannelSignal TwoTone(double f1, double f2, double r, double amp = 1) {
  ChannelSignal s = Source(SignalKind::kTwoTone, amp, f1);
  s.secondFreq = f2;
  s.secondWeight = r;
  return s;
}

// sin(2 pi f i / rate) for a whole f: f i is exact in 64 bits, and so is its remainder.
long double PlainSine(double f, int32_t rate, int64_t i) {
  const long double cycles = std::fmod(static_cast<long double>(f) * i, rate);
  return std::sin(kTwoPiL * cycles / rate);
}

// The formulas as the man page states them.
long double PlainValue(const ChannelSignal& s, int32_t rate, int64_t i) {
  const long double a = PlainSine(s.freq, rate, i);
  if (s.kind == SignalKind::kPolarity) return (a - std::cos(2 * std::asin(a)) / 2) / 1.5L;
  return (a + s.secondWeight * PlainSine(s.secondFreq, rate, i)) / (1 + s.secondWeight);
}

TEST(Composite, TwoTonesAndPolarityFollowTheirFormulas) {
  const ChannelSignal cases[] = {TwoTone(60, 7000, 0.25), TwoTone(19000, 20000, 1),
                                 Source(SignalKind::kPolarity, 1, 200)};
  for (const ChannelSignal& s : cases) {
    for (int32_t rate : {44100, 48000, 192000}) {
      // Up to the last frames a WAV file can hold (2^32 8-bit mono samples).
      for (int64_t first : {int64_t{0}, int64_t{123456789}, (int64_t{1} << 32) - 5000}) {
        std::vector<double> f(5000);
        CompositeValues(s, rate, 24, first, 5000, f.data());
        for (int64_t j = 0; j < 5000; ++j) {
          // Within an anchor's 1024 frames the phase grows by f / rate rounded to a double
          // (2e-13 in F); across the stream it carries f / rate rounded to 64 bits, 2^-64 of
          // the turns elapsed: 2e9 turns of 20 kHz at the last frames, 1e-10 of a turn.
          ASSERT_NEAR(f[j], static_cast<double>(PlainValue(s, rate, first + j)),
                      first == 0 ? 1e-12 : 1e-9)
              << int(s.kind) << " at " << rate << " Hz, frame " << first + j;
        }
      }
    }
  }
}

TEST(Composite, PolarityPeaksAtOneUpwardsAndAHalfDownwards) {
  // 200 Hz at 48 kHz: 240 frames a cycle, the peak at frame 60 and the trough (sin = -1/2) at 140.
  std::vector<double> f(480);
  CompositeValues(Source(SignalKind::kPolarity, 1, 200), 48000, 24, 0, 480, f.data());
  EXPECT_NEAR(*std::max_element(f.begin(), f.end()), 1.0, 1e-15);
  EXPECT_NEAR(*std::min_element(f.begin(), f.end()), -0.5, 1e-15);
  EXPECT_NEAR(f[60], 1.0, 1e-15);
  EXPECT_NEAR(f[140], -0.5, 1e-15);
}

// The jitter pattern as integers of each width, at any rate: 24 x (-q -q q q), 24 x (-q-1 -q-1
// q-1 q-1), q a quarter of the range; 8-bit on the midpoint.
TEST(Composite, JitterPatternIsExactInEveryIntegerWidth) {
  struct Case {
    SampleEncoding encoding;
    int32_t q;
  };
  for (const Case c :
       {Case{SampleEncoding::kUnsigned8, 64}, Case{SampleEncoding::kSigned16, 1 << 14},
        Case{SampleEncoding::kSigned24, 1 << 22}, Case{SampleEncoding::kSigned32, 1 << 30}}) {
    for (int32_t rate : {44100, 48000}) {
      constexpr int64_t kFrames = 600;
      const TestSignal t = MakeTestSignal(rate, c.encoding, kFrames, Source(SignalKind::kJTest, 1),
                                          Source(SignalKind::kJTest, 1));
      const auto bytes = RenderFastRange(t, 0, kFrames, kFrames);
      EXPECT_EQ(FirstDifference(RenderSignalReference(t), bytes, 2 * BytesPerSample(c.encoding), 0),
                "");
      const int width = BytesPerSample(c.encoding);
      for (int64_t i = 0; i < kFrames; ++i) {
        const int64_t k = i % 192;
        const int32_t square = k % 4 < 2 ? -c.q : c.q;
        const int32_t expected = (k < 96 ? square : square - 1) + (width == 1 ? 128 : 0);
        for (int ch = 0; ch < 2; ++ch) {
          uint32_t u = 0;
          for (int b = 0; b < width; ++b) u |= uint32_t{bytes[(2 * i + ch) * width + b]} << (8 * b);
          const int32_t sample =
              width == 1 ? int32_t(u) : int32_t(u << (32 - 8 * width)) >> (32 - 8 * width);
          ASSERT_EQ(sample, expected) << EncodingName(c.encoding) << " frame " << i;
        }
      }
    }
  }
}

// The fast path gives the reference's bytes for the composites in every encoding, faded and
// dithered too.
TEST(Composite, FastPathMatchesTheReference) {
  constexpr int64_t kFrames = 9000;
  for (SampleEncoding encoding : kEncodings) {
    for (const bool finish : {false, true}) {
      TestSignal t = MakeTestSignal(48000, encoding, kFrames, TwoTone(250, 8000, 0.25, 0.5),
                                    Source(SignalKind::kPolarity, 1, 200));
      t.fadeFrames = finish ? 480 : 0;
      t.tpdfDither = finish && encoding != SampleEncoding::kFloat32;
      t.seed = 3;
      EXPECT_EQ(FirstDifference(RenderSignalReference(t), RenderFastRange(t, 0, kFrames, 1001),
                                2 * size_t(BytesPerSample(encoding)), 0),
                "")
          << EncodingName(encoding) << (finish ? " faded and dithered" : "");
    }
  }
}

}  // namespace
}  // namespace sorvel

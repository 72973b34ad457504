// SPDX-License-Identifier: MIT
// The measurement signals against their formulas: the synchronized sweep's samples from
// sin(2 pi f1 L e^(t/L)) in extended precision, and the silence around any signal, through the
// fast renderer and its reference alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "synth/testsignal/Periodic.h"
#include "synth/testsignal/SignalRenderer.h"
#include "synth/testsignal/SignalSources.h"
#include "tests/testsignal/SignalRendererSupport.h"

namespace sorvel {
namespace {

using namespace signal_test;

ChannelSignal SyncSweep(double amp, double f1, double f2, int64_t cycles) {
  ChannelSignal s = Source(SignalKind::kSyncSweep, amp, f1, f2);
  s.syncCycles = cycles;
  return s;
}

// The sample the formula gives frame i at this scale, before rounding.
long double DefinedValue(const ChannelSignal& s, int32_t rate, int64_t i, long double unit) {
  const long double L = static_cast<long double>(s.syncCycles) / s.freq;
  const long double turns = s.syncCycles * std::exp(static_cast<long double>(i) / rate / L);
  return unit * s.amp * std::sin(2 * std::numbers::pi_v<long double> * (turns - std::floor(turns)));
}

// Every 24- and 32-bit sample of a 20 Hz-20 kHz and an ultrasonic sweep equals the formula's value
// rounded, except where that value lies so near a rounding boundary that the few 1e-12 turns by
// which the computed phase may stray could carry it across.
TEST(SyncSweepTest, SamplesAreTheFormulasRounded) {
  struct Case {
    int32_t rate;
    ChannelSignal sweep;
    int64_t frames;
  };
  const Case cases[] = {
      {48000, SyncSweep(0.5, 20, 20000, 29), 482248},  // f1 L = 29: about 10 s
      {192000, SyncSweep(1, 1000, 80000, 228), 191944},
  };
  for (const Case& c : cases) {
    for (SampleEncoding encoding : {SampleEncoding::kSigned24, SampleEncoding::kSigned32}) {
      const long double unit = encoding == SampleEncoding::kSigned24 ? 8388607.0L : 2147483647.0L;
      const int bytes = encoding == SampleEncoding::kSigned24 ? 3 : 4;
      const TestSignal t = MakeTestSignal(c.rate, encoding, c.frames, c.sweep, c.sweep);
      TestSignal mono = t;
      mono.format.channels = 1;
      const std::vector<uint8_t> data = RenderFastRange(mono, 0, c.frames, 65536);
      int64_t ties = 0;
      for (int64_t i = 0; i < c.frames; ++i) {
        const long double value = DefinedValue(c.sweep, c.rate, i, unit);
        int64_t stored = 0;
        for (int b = 0; b < bytes; ++b) stored |= int64_t{data[i * bytes + b]} << (8 * b);
        if (stored >= int64_t{1} << (8 * bytes - 1)) stored -= int64_t{1} << (8 * bytes);
        if (stored == static_cast<int64_t>(std::nearbyint(value))) continue;
        const long double margin = 1e-11L * unit;
        ASSERT_LT(std::fabs(value - std::floor(value) - 0.5L), margin)
            << "frame " << i << " at " << c.rate << " Hz: " << stored << " for "
            << static_cast<double>(value);
        ++ties;
      }
      EXPECT_LT(ties, c.frames / 1000);
    }
  }
}

// Silence before and after: each channel's rest (the 8-bit one included), undithered, and the
// signal between as it is without them, pink noise and fades included, whatever the blocks and
// wherever a render starts.
TEST(SilenceTest, FramesTheSignalAsItIsWithoutSilence) {
  for (SampleEncoding encoding : kEncodings) {
    TestSignal plain = MakeTestSignal(48000, encoding, 20000, SyncSweep(0.5, 20, 20000, 3),
                                      Source(SignalKind::kPinkNoise, 0.1));
    plain.fadeFrames = 300;
    plain.tpdfDither = encoding != SampleEncoding::kFloat32;
    plain.seed = 11;
    TestSignal framed = plain;
    framed.preSilenceFrames = 5000;
    framed.postSilenceFrames = 7001;
    framed.format.frames += 12001;
    const size_t frameSize = 2 * size_t(BytesPerSample(encoding));
    const std::vector<uint8_t> reference = RenderSignalReference(framed);
    const std::vector<uint8_t> signal = RenderSignalReference(plain);
    ASSERT_EQ(reference.size(), signal.size() + 12001 * frameSize);
    EXPECT_TRUE(std::equal(signal.begin(), signal.end(), reference.begin() + 5000 * frameSize));
    // Every silent frame is the first: no dither; and 0 but for 8-bit's rest.
    const auto frame = [&](int64_t i) { return reference.begin() + i * int64_t(frameSize); };
    for (int64_t i : {int64_t{4999}, int64_t{25001}, int64_t{32000}}) {
      EXPECT_TRUE(std::equal(frame(0), frame(1), frame(i))) << EncodingName(encoding) << " " << i;
    }
    if (encoding != SampleEncoding::kUnsigned8) {
      EXPECT_EQ(std::count(frame(0), frame(1), 0), int64_t(frameSize)) << EncodingName(encoding);
    }
    for (int64_t block : {int64_t{32001}, int64_t{4097}, int64_t{999}}) {
      EXPECT_EQ(FirstDifference(reference, RenderFastRange(framed, 0, 32001, block), frameSize, 0),
                "")
          << EncodingName(encoding) << " in blocks of " << block;
    }
    for (int64_t first : {int64_t{4000}, int64_t{6000}, int64_t{26000}}) {
      EXPECT_EQ(
          FirstDifference(RenderSignalReference(framed, first, 32001 - first),
                          RenderFastRange(framed, first, 32001 - first, 3000), frameSize, first),
          "")
          << EncodingName(encoding) << " from " << first;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Periodic signals

ChannelSignal Band(SignalKind kind, double amp, int64_t low, int64_t high, double perOctave = 0,
                   bool newman = true) {
  ChannelSignal s = Source(kind, amp);
  s.lowBin = low;
  s.highBin = high;
  s.tonesPerOctave = perOctave;
  s.newmanPhases = newman;
  return s;
}

// The components as the manual page defines them: bins, weights, phases and the normalisation.
TEST(PeriodicTest, ComponentsFollowTheirDefinition) {
  const auto pink = PeriodicComponents(Band(SignalKind::kPeriodicPink, 1, 3, 512), 1024, 5, 1);
  ASSERT_EQ(pink.size(), 510u);
  long double power = 0;
  for (const PeriodicComponent& c : pink) {
    EXPECT_NEAR(static_cast<double>(c.amp * std::sqrt(static_cast<long double>(c.bin))),
                static_cast<double>(pink[0].amp * std::sqrt(3.0L)), 1e-15);
    power += c.bin == 512 ? c.amp * c.amp : c.amp * c.amp / 2;
  }
  EXPECT_NEAR(static_cast<double>(power), 0.5, 1e-15);
  EXPECT_EQ(pink.back().phase, 0.0L);  // the Nyquist bin
  const auto white = PeriodicComponents(Band(SignalKind::kPeriodicWhite, 1, 3, 512), 1024, 5, 1);
  const auto otherChannel =
      PeriodicComponents(Band(SignalKind::kPeriodicWhite, 1, 3, 512), 1024, 5, 0);
  EXPECT_EQ(white[7].phase, pink[7].phase);  // the seed's phase of a bin, whatever the weight
  EXPECT_NE(white[7].phase, otherChannel[7].phase);

  // Three tones per octave from bin 10: round(10 x 2^(j/3)) up to bin 100 (the next, 101, is
  // past it), Newman's phases.
  const auto tones = PeriodicComponents(Band(SignalKind::kMultitone, 1, 10, 100, 3), 4096, 0, 0);
  const std::vector<int64_t> bins = {10, 13, 16, 20, 25, 32, 40, 50, 63, 80};
  ASSERT_EQ(tones.size(), bins.size());
  for (size_t j = 0; j < bins.size(); ++j) {
    EXPECT_EQ(tones[j].bin, bins[j]);
    EXPECT_NEAR(static_cast<double>(tones[j].phase),
                std::fmod(std::numbers::pi * j * j / bins.size(), 2 * std::numbers::pi), 1e-13);
    EXPECT_NEAR(static_cast<double>(tones[j].amp), 1 / std::sqrt(10.0), 1e-15);
  }
}

// The transform's values lie within their bound of the definition's sum, and the bound is not so
// loose that every sample would need the sum.
TEST(PeriodicTest, FastValuesKeepTheirBound) {
  for (int64_t period : {int64_t{4096}, int64_t{3000}, int64_t{4097}}) {
    const auto components =
        PeriodicComponents(Band(SignalKind::kPeriodicWhite, 1, 1, period / 2), period, 9, 0);
    const PeriodValues fast = FastPeriodValues(components, period);
    long double worst = 0;
    for (int64_t n = 0; n < period; ++n) {
      worst = std::max(worst, std::fabs(fast.values[n] - PeriodicValue(components, period, n)));
    }
    EXPECT_LE(worst, fast.bound) << period;
    // 1e-13 of F is 1e-6 of a 24-bit step and 3e-4 of a 32-bit one.
    EXPECT_LT(fast.bound, 1e-13L) << period;
  }
}

// Every encoding: the renderer's samples are the reference's (the definition's sum, rounded), in
// any blocks, from any frame, and frame i + N is frame i.
TEST(PeriodicTest, RenderMatchesTheDefinitionAndRepeats) {
  struct Case {
    const char* name;
    int64_t period;
    ChannelSignal left, right;
  };
  const Case cases[] = {
      {"whiteAndPink", 1024, Band(SignalKind::kPeriodicWhite, 1, 1, 512),
       Band(SignalKind::kPeriodicPink, 0.1, 2, 300)},
      {"multitoneAndTone", 3000, Band(SignalKind::kMultitone, 0.5, 7, 1400, 12, false),
       Tone(48000.0 * 301 / 3000, 1, wkSin, Rich())},
  };
  for (const Case& c : cases) {
    for (SampleEncoding encoding : kEncodings) {
      TestSignal t = MakeTestSignal(48000, encoding, 5 * c.period + 17, c.left, c.right);
      t.periodFrames = c.period;
      t.seed = 3;
      const size_t frameSize = 2 * size_t(BytesPerSample(encoding));
      const std::vector<uint8_t> reference = RenderSignalReference(t);
      EXPECT_TRUE(std::equal(reference.begin(), reference.begin() + c.period * frameSize,
                             reference.begin() + 3 * c.period * frameSize));
      for (int64_t block : {int64_t{4097}, int64_t{999}}) {
        EXPECT_EQ(
            FirstDifference(reference, RenderFastRange(t, 0, t.format.frames, block), frameSize, 0),
            "")
            << c.name << " " << EncodingName(encoding) << " in blocks of " << block;
      }
      const int64_t from = 2 * c.period + 5;
      EXPECT_EQ(FirstDifference(RenderSignalReference(t, from, 700),
                                RenderFastRange(t, from, 700, 300), frameSize, from),
                "")
          << c.name << " " << EncodingName(encoding) << " from " << from;
    }
    ASSERT_FALSE(HasFailure());
  }
}

// ---------------------------------------------------------------------------------------------
// Tone bursts

// sin(2 pi u) sin^2(pi u / 6.5), u = f t within each slot, rounded: the renderer's samples on
// every encoding are the reference's, and at 24 bits the formula's own rounding but where a tie
// lies within a few units of the double the value passes through.
TEST(ToneBurstTest, SamplesAreTheFormulasRounded) {
  ChannelSignal burst = Source(SignalKind::kToneBurst, 1, 1000 * std::pow(10.0, -1.2));
  burst.burstFrames = 48000;
  for (SampleEncoding encoding : kEncodings) {
    const TestSignal t = MakeTestSignal(48000, encoding, 100000, burst, Tone(1000, 0.5));
    const size_t frameSize = 2 * size_t(BytesPerSample(encoding));
    const std::vector<uint8_t> reference = RenderSignalReference(t);
    EXPECT_EQ(FirstDifference(reference, RenderFastRange(t, 0, 100000, 4097), frameSize, 0), "")
        << EncodingName(encoding);
    if (encoding != SampleEncoding::kSigned24) continue;
    for (int64_t i = 0; i < 100000; ++i) {
      const long double u = static_cast<long double>(i % 48000) * burst.freq / 48000;
      const long double w = u < 6.5L ? std::sin(std::numbers::pi_v<long double> * u / 6.5L) : 0;
      const long double value =
          8388607.0L * std::sin(2 * std::numbers::pi_v<long double> * u) * w * w;
      int32_t stored = reference[i * frameSize] | reference[i * frameSize + 1] << 8 |
                       static_cast<int8_t>(reference[i * frameSize + 2]) * 65536;
      if (stored == static_cast<int32_t>(std::nearbyint(value))) continue;
      ASSERT_LT(std::fabs(value - std::floor(value) - 0.5L), 1e-8L) << "frame " << i;
    }
  }
}

}  // namespace
}  // namespace sorvel

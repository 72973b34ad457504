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

}  // namespace
}  // namespace sorvel

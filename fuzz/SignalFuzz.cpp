// SPDX-License-Identifier: MIT
// Fuzzes the test-signal mode's block renderer against its one-sample-at-a-time reference: any
// rate, encoding and channel count (1 to 8), tones of every waveform at frequencies of every
// magnitude, sweeps (synchronized ones too), noise, periodic signals, tone bursts, the composites,
// silence around them, fades and dither, at frames from the start, around the kernels' limit of
// 2^21 frames and far beyond, in blocks of any size, on any vector unit. Streams are cut to a few
// dozen frames so that each run stays fast.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "synth/detail/KernelBounds.h"
#include "synth/testsignal/SignalRenderer.h"
#include "synth/windowtone/WaveKind.h"

namespace {

using namespace sorvel;

constexpr int64_t kMaxFrames = 48;

void Require(bool condition) {
  if (!condition) std::abort();
}

// A frequency in Hz: of any magnitude a double holds, either sign, or a fraction of the rate.
double Frequency(FuzzedDataProvider& input, int32_t rate) {
  switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0:
      return rate * input.ConsumeIntegralInRange(1, 16) /
             double(input.ConsumeIntegralInRange(1, 16));
    case 1: {
      const double exponent = input.ConsumeFloatingPointInRange(-320.0, 308.0);
      return (input.ConsumeBool() ? -1 : 1) * std::pow(10.0, exponent);
    }
    default:
      return input.ConsumeFloatingPointInRange(1.0, 30000.0);
  }
}

ChannelSignal Channel(FuzzedDataProvider& input, int32_t rate) {
  ChannelSignal s;
  s.kind = static_cast<SignalKind>(input.ConsumeIntegralInRange(0, 4));
  s.wave = input.ConsumeIntegralInRange(0, 3);
  s.amp = input.ConsumeBool() ? 1.0 : input.ConsumeProbability<double>();
  if (s.kind == SignalKind::kExpSweep || s.kind == SignalKind::kLinearSweep) {
    // What the command line accepts: positive frequencies, distinct for the exponential sweep.
    s.freq = input.ConsumeFloatingPointInRange(0.01, 0.5 * rate);
    s.endFreq = input.ConsumeFloatingPointInRange(0.01, 0.5 * rate);
    if (s.endFreq == s.freq) s.endFreq = 2 * s.freq;
  } else {
    s.freq = Frequency(input, rate);
  }
  double sum = 0;
  for (double& w : s.harm) {
    w = input.ConsumeBool() ? 0.0 : input.ConsumeIntegralInRange(1, 100);
    sum += w;
  }
  if (sum == 0) s.harm[0] = sum = 1;
  for (double& w : s.harm) w /= sum;
  return s;
}

// Frames first .. first + n - 1 rendered in two blocks split at `split` are the reference's.
void RequireFastMatches(const TestSignal& testSignal, const std::vector<uint8_t>& reference,
                        int64_t first, int64_t n, int64_t split,
                        const SignalRenderOptions& options) {
  SignalRenderer renderer(testSignal, options);
  renderer.SkipTo(first);
  std::vector<uint8_t> fast(static_cast<size_t>(n) * renderer.FrameSize());
  renderer.Next(split, std::span(fast).first(static_cast<size_t>(split) * renderer.FrameSize()));
  renderer.Next(n - split,
                std::span(fast).subspan(static_cast<size_t>(split) * renderer.FrameSize()));
  Require(renderer.FramesDone() == first + n);
  Require(fast == reference);
}

// A composite channel as the presets make them (1: two tones, 2: polarity, 3: the jitter
// pattern) at frequencies within half the rate; the jitter pattern only for integer samples.
void MakeComposite(FuzzedDataProvider& input, int composite, TestSignal& testSignal,
                   ChannelSignal& c) {
  const double half = 0.5 * testSignal.format.rate;
  c.freq = input.ConsumeFloatingPointInRange(1.0, half);
  if (composite == 1) {
    c.kind = SignalKind::kTwoTone;
    c.secondFreq = input.ConsumeFloatingPointInRange(1.0, half);
    c.secondWeight = input.ConsumeFloatingPointInRange(0.0, 4.0);
  } else if (composite == 2) {
    c.kind = SignalKind::kPolarity;
  } else if (testSignal.format.encoding != SampleEncoding::kFloat32) {
    c.kind = SignalKind::kJTest;
    c.amp = 1;
  }
}

// Channels beyond two, read after everything else so that the corpus's inputs keep what they
// were: an input that has run out gives none. Each a tone, sweep or white noise (pink noise would
// have to run from frame 0 to the first rendered frame), or silence; a sweep or noise may be
// active over some frames around the rendered ones only.
void AddChannels(FuzzedDataProvider& input, TestSignal& testSignal, int64_t end) {
  const int extra = input.ConsumeIntegralInRange(0, kMaxChannels - 2);
  if (extra == 0) return;
  // A mono stream's second channel was read but not counted when placing the frames: it may not
  // be pink either.
  if (testSignal.format.channels == 1 && testSignal.channel[1].kind == SignalKind::kPinkNoise) {
    testSignal.channel[1].kind = SignalKind::kWhiteNoise;
  }
  testSignal.format.channels = 2 + extra;
  for (int c = 2; c < testSignal.format.channels; ++c) {
    ChannelSignal s = Channel(input, testSignal.format.rate);
    if (s.kind == SignalKind::kPinkNoise) s.kind = SignalKind::kWhiteNoise;
    if (input.ConsumeBool()) {
      s = ChannelSignal{};
      s.kind = SignalKind::kSilence;
    } else if (s.kind != SignalKind::kTone && input.ConsumeBool()) {
      s.activeFrom =
          input.ConsumeIntegralInRange<int64_t>(std::max<int64_t>(0, end - 3 * kMaxFrames), end);
      s.activeFrames =
          input.ConsumeIntegralInRange<int64_t>(0, testSignal.format.frames - s.activeFrom);
      s.activeFade = input.ConsumeIntegralInRange<int64_t>(0, s.activeFrames / 2);
    }
    testSignal.channel[c] = s;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  TestSignal testSignal;
  testSignal.format.rate = input.ConsumeIntegralInRange<int32_t>(8000, 384000);
  testSignal.format.channels = input.ConsumeIntegralInRange(1, 2);
  testSignal.format.encoding = static_cast<SampleEncoding>(input.ConsumeIntegralInRange(0, 4));
  testSignal.channel[0] = Channel(input, testSignal.format.rate);
  testSignal.channel[1] = Channel(input, testSignal.format.rate);
  const bool pink =
      testSignal.channel[0].kind == SignalKind::kPinkNoise ||
      (testSignal.format.channels == 2 && testSignal.channel[1].kind == SignalKind::kPinkNoise);

  // Where the rendered frames lie: pink noise runs through every frame before them, so it starts
  // near the beginning.
  const int64_t n = input.ConsumeIntegralInRange<int64_t>(1, kMaxFrames);
  int64_t first = 0;
  switch (pink ? 0 : input.ConsumeIntegralInRange(0, 2)) {
    case 0:
      first = input.ConsumeIntegralInRange<int64_t>(0, 5000);
      break;
    case 1:
      first = kMaxKernelFrames + input.ConsumeIntegralInRange<int64_t>(-2 * kMaxFrames, kMaxFrames);
      break;
    default:
      first = input.ConsumeIntegralInRange<int64_t>(0, int64_t{1} << 40);
      break;
  }
  testSignal.format.frames = first + n + input.ConsumeIntegralInRange<int64_t>(0, 3 * kMaxFrames);
  testSignal.fadeFrames = input.ConsumeIntegralInRange<int64_t>(0, testSignal.format.frames / 2);
  testSignal.tpdfDither =
      input.ConsumeBool() && testSignal.format.encoding != SampleEncoding::kFloat32;
  testSignal.seed = input.ConsumeIntegral<uint64_t>();

  const int threads = input.ConsumeIntegralInRange(1, 3);
  const int64_t split = input.ConsumeIntegralInRange<int64_t>(0, n);
  // The vector unit, read after the rest so that the corpus's inputs keep their streams, threads
  // and splits; 0, which an input that has run out gives, is the best level, as before it was read.
  // A level this processor lacks runs on the widest it has.
  const int level = input.ConsumeIntegralInRange(0, 3);
  std::optional<SimdLevel> simd;
  if (level > 0) simd = static_cast<SimdLevel>(level - 1);
  // Read after it, for the same reason: exponential sweeps made synchronized, and silence around
  // the signal (the rendered frames stay where they were in the stream, so they may fall in it).
  for (ChannelSignal& c : testSignal.channel) {
    if (c.kind != SignalKind::kExpSweep || !input.ConsumeBool()) continue;
    c.kind = SignalKind::kSyncSweep;
    if (c.endFreq < c.freq) std::swap(c.freq, c.endFreq);
    c.syncCycles = input.ConsumeIntegralInRange<int64_t>(1, int64_t{1} << 40);
  }
  testSignal.preSilenceFrames = input.ConsumeIntegralInRange<int64_t>(0, first + n);
  testSignal.postSilenceFrames = input.ConsumeIntegralInRange<int64_t>(0, kMaxFrames);
  testSignal.format.frames += testSignal.preSilenceFrames + testSignal.postSilenceFrames;
  // A period, where nothing in the stream would break it: white noise becomes periodic noise or a
  // multitone on its bins.
  const bool canRepeat = !pink && testSignal.fadeFrames == 0 && !testSignal.tpdfDither;
  if (canRepeat && input.ConsumeBool()) {
    const int64_t period = input.ConsumeIntegralInRange<int64_t>(2, 64);
    testSignal.periodFrames = period;
    for (ChannelSignal& c : testSignal.channel) {
      if (c.kind != SignalKind::kWhiteNoise) continue;
      c.kind = static_cast<SignalKind>(static_cast<int>(SignalKind::kPeriodicWhite) +
                                       input.ConsumeIntegralInRange(0, 2));
      c.lowBin = input.ConsumeIntegralInRange<int64_t>(1, period / 2);
      c.highBin = input.ConsumeIntegralInRange<int64_t>(c.lowBin, period / 2);
      c.tonesPerOctave = input.ConsumeFloatingPointInRange(0.25, 24.0);
      c.newmanPhases = input.ConsumeBool();
    }
  }
  // Tones become tone bursts, in slots short enough that a few dozen frames cross one.
  for (ChannelSignal& c : testSignal.channel) {
    if (c.kind != SignalKind::kTone || !input.ConsumeBool()) continue;
    c.kind = SignalKind::kToneBurst;
    c.burstFrames = input.ConsumeIntegralInRange<int64_t>(1, 200);
    c.freq = input.ConsumeFloatingPointInRange(6.5, 0.5 * testSignal.format.rate);
  }

  AddChannels(input, testSignal, first + n);
  RequireFastMatches(testSignal, RenderSignalReference(testSignal, first, n), first, n, split,
                     {simd, threads});
  // The composites, read after everything else so that the corpus's inputs keep what they test:
  // the same frames again with both channels made a composite of their frequencies.
  const int composite = input.ConsumeIntegralInRange(0, 3);
  if (composite == 0) return 0;
  for (ChannelSignal& c : testSignal.channel) MakeComposite(input, composite, testSignal, c);
  RequireFastMatches(testSignal, RenderSignalReference(testSignal, first, n), first, n, split,
                     {simd, threads});
  return 0;
}

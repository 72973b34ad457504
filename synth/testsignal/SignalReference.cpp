// SPDX-License-Identifier: MIT
// The judge of SignalRenderer: every sample by the reference arithmetic, one frame at a time, as
// SignalRenderer.h defines it, with no fast path and nothing shared between frames but the pink
// noise filter's state. Its sources run on the baseline vector unit.
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

#include "io/WaveHeader.h"
#include "synth/testsignal/SignalRenderer.h"
#include "synth/testsignal/SignalSources.h"
#include "synth/testsignal/detail/SampleRule.h"

namespace sorvel {

// The whole stream is just the range from 0 to its frame count, so the checks and the loop live in
// the other overload alone.
std::vector<uint8_t> RenderSignalReference(const TestSignal& testSignal) {
  return RenderSignalReference(testSignal, 0, testSignal.format.frames);
}

// Walks the range frame by frame and channel by channel, appending each sample's bytes. Frame
// numbers count from the stream's start, the plans' index i from the signal's start.
std::vector<uint8_t> RenderSignalReference(const TestSignal& stream, int64_t first,
                                           int64_t frames) {
  CheckRenderable(stream.format);
  // Subtracting first, already known not to be negative, avoids the overflow that first + frames
  // could have.
  if (first < 0 || frames < 0 || frames > stream.format.frames - first) {
    throw std::out_of_range("RenderSignalReference: frames outside the stream");
  }
  // The signal alone, between the silences; its frame 0 is the stream's frame `start`.
  TestSignal testSignal = stream;
  testSignal.format.frames = SignalFrames(stream);
  testSignal.preSilenceFrames = testSignal.postSilenceFrames = 0;
  const int64_t start = stream.preSilenceFrames;
  if (start < 0 || stream.postSilenceFrames < 0 || testSignal.format.frames < 0) {
    throw std::out_of_range("RenderSignalReference: silences longer than the stream");
  }
  CheckPeriod(testSignal);
  const int channels = testSignal.format.channels;
  // Only the first `channels` plans are filled, and a filter only for a pink noise channel.
  std::optional<ChannelPlan> plans[kMaxChannels];
  std::optional<PinkNoise> pink[kMaxChannels];
  for (int c = 0; c < channels; ++c) {
    plans[c].emplace(testSignal, c);
    if (testSignal.channel[c].kind == SignalKind::kPinkNoise) {
      pink[c].emplace(testSignal.format.rate, testSignal.seed, c, SimdLevel::kSse2);
      double discarded;
      // Signal frames ahead of the range: with start 100, first 250 gives 150 and first 40 gives
      // 0; past the signal's end it is the signal's full length.
      const int64_t before = std::clamp<int64_t>(first - start, 0, testSignal.format.frames);
      for (int64_t i = 0; i < before; ++i) pink[c]->Next(1, &discarded);
    }
  }
  const int bytes = BytesPerSample(testSignal.format.encoding);
  std::vector<uint8_t> data;
  data.reserve(static_cast<size_t>(frames) * channels * bytes);
  for (int64_t frame = first; frame < first + frames; ++frame) {
    int64_t i = frame - start;
    const bool silent = i < 0 || i >= testSignal.format.frames;
    // Silent frames are left out, as their i may be negative. With a period of 48000, i = 49000
    // becomes 1000.
    if (testSignal.periodFrames > 0 && !silent) i %= testSignal.periodFrames;
    for (int c = 0; c < channels; ++c) {
      const ChannelPlan& plan = *plans[c];
      double f = 0;
      // A silent frame takes the empty kTone case, so the pink filter does not advance in the
      // silences, in keeping with the count of discarded values above.
      switch (silent ? SignalKind::kTone : plan.signal().kind) {
        case SignalKind::kTone:
        case SignalKind::kPeriodicWhite:
        case SignalKind::kPeriodicPink:
        case SignalKind::kMultitone:
        case SignalKind::kSilence:
          break;
        case SignalKind::kPinkNoise:
          pink[c]->Next(1, &f);
          plan.GateValues(i, 1, &f);
          break;
        default:
          plan.SourceValues(i, 1, &f, SimdLevel::kSse2);
          plan.GateValues(i, 1, &f);
          break;
      }
      // Unsigned, so the shifts take the two's complement bytes from the lowest up: -2 in three
      // bytes is FE FF FF.
      const uint32_t sample = static_cast<uint32_t>(silent ? plan.RestSample() : plan.Sample(i, f));
      for (int b = 0; b < bytes; ++b) data.push_back(static_cast<uint8_t>(sample >> (8 * b)));
    }
  }
  return data;
}

}  // namespace sorvel

// SPDX-License-Identifier: MIT
// The judge of SignalRenderer: every sample by the reference arithmetic, one frame at a time, as
// SignalRenderer.h defines it, with no fast path and nothing shared between frames but the pink
// noise filter's state. Its sources run on the baseline vector unit.
#include <optional>
#include <stdexcept>
#include <vector>

#include "io/WaveHeader.h"
#include "synth/testsignal/SignalRenderer.h"
#include "synth/testsignal/SignalSources.h"
#include "synth/testsignal/detail/SampleRule.h"

namespace sorvel {

std::vector<uint8_t> RenderSignalReference(const TestSignal& testSignal) {
  return RenderSignalReference(testSignal, 0, testSignal.format.frames);
}

std::vector<uint8_t> RenderSignalReference(const TestSignal& testSignal, int64_t first,
                                           int64_t frames) {
  CheckRenderable(testSignal.format);
  if (first < 0 || frames < 0 || frames > testSignal.format.frames - first) {
    throw std::out_of_range("RenderSignalReference: frames outside the stream");
  }
  const int channels = testSignal.format.channels;
  std::optional<ChannelPlan> plans[kMaxChannels];
  std::optional<PinkNoise> pink[kMaxChannels];
  for (int c = 0; c < channels; ++c) {
    plans[c].emplace(testSignal, c);
    if (testSignal.channel[c].kind == SignalKind::kPinkNoise) {
      pink[c].emplace(testSignal.format.rate, testSignal.seed, c, SimdLevel::kSse2);
      double discarded;
      for (int64_t i = 0; i < first; ++i) pink[c]->Next(1, &discarded);
    }
  }
  const int bytes = BytesPerSample(testSignal.format.encoding);
  std::vector<uint8_t> data;
  data.reserve(static_cast<size_t>(frames) * channels * bytes);
  for (int64_t i = first; i < first + frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      const ChannelPlan& plan = *plans[c];
      double f = 0;
      switch (plan.signal().kind) {
        case SignalKind::kTone:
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
      const uint32_t sample = static_cast<uint32_t>(plan.Sample(i, f));
      for (int b = 0; b < bytes; ++b) data.push_back(static_cast<uint8_t>(sample >> (8 * b)));
    }
  }
  return data;
}

}  // namespace sorvel

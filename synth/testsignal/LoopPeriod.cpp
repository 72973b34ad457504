// SPDX-License-Identifier: MIT
#include "synth/testsignal/LoopPeriod.h"

#include <algorithm>
#include <cmath>

namespace sorvel {
namespace {

int Channels(const TestSignal& testSignal) {
  return std::clamp(testSignal.format.channels, 1, kMaxChannels);
}

// A tone's frequency is a whole number of cycles in the stream's length when this is how it was
// set: cycles x rate / frames, computed the same way.
bool FitsWholeCycles(const ChannelSignal& signal, const StreamFormat& format) {
  if (format.frames <= 0) return false;
  return signal.freq == static_cast<double>(CyclesInLength({format, {signal, signal}}, 0)) *
                            static_cast<double>(format.rate) / static_cast<double>(format.frames);
}

}  // namespace

std::optional<int64_t> LoopPeriod(const TestSignal& testSignal) {
  if (FirstChannelThatCannotLoop(testSignal) >= 0) return std::nullopt;
  return testSignal.format.frames;
}

int FirstChannelThatCannotLoop(const TestSignal& testSignal) {
  for (int c = 0; c < Channels(testSignal); ++c) {
    const ChannelSignal& signal = testSignal.channel[c];
    if (signal.kind == SignalKind::kSilence && signal.activeFrames < 0) continue;
    if (signal.kind != SignalKind::kTone || !FitsWholeCycles(signal, testSignal.format)) return c;
  }
  return -1;
}

TestSignal SnapTonesToLength(TestSignal testSignal) {
  const StreamFormat& format = testSignal.format;
  for (int c = 0; c < Channels(testSignal); ++c) {
    ChannelSignal& signal = testSignal.channel[c];
    if (signal.kind != SignalKind::kTone) continue;
    const int64_t cycles = CyclesInLength(testSignal, c);
    signal.freq = static_cast<double>(cycles) * static_cast<double>(format.rate) /
                  static_cast<double>(format.frames);
  }
  return testSignal;
}

int64_t CyclesInLength(const TestSignal& testSignal, int c) {
  const StreamFormat& format = testSignal.format;
  const double cycles = testSignal.channel[c].freq * static_cast<double>(format.frames) /
                        static_cast<double>(format.rate);
  // Any tone that sounds keeps at least one cycle; a tone of 0 Hz stays one.
  return testSignal.channel[c].freq > 0 ? std::max<int64_t>(1, std::llround(cycles)) : 0;
}

}  // namespace sorvel

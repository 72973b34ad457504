// SPDX-License-Identifier: MIT
#include "cli/LoopPlay.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <iostream>
#include <vector>

#include "cli/ChannelId.h"
#include "cli/Player.h"
#include "cli/SignalOutput.h"
#include "io/WaveHeader.h"
#include "synth/testsignal/LoopPeriod.h"
#include "synth/testsignal/SignalRenderer.h"

namespace sorvel {
namespace {

constexpr int kRenderError = 1;
// How a note names channel c of a stream of `channels`.
std::string ChannelNoun(int c, int channels) {
  if (channels == 1) return "the only channel";
  return c < kChannelCount ? "the " + ChannelName(c) + " channel" : ChannelName(c);
}

// The header of a stream whose length is open: the player takes it as going on until stopped.
std::vector<uint8_t> OpenEndedHeader(StreamFormat format) {
  std::vector<uint8_t> header = WaveHeader(format);
  const auto unknown = [&header](size_t at) {
    std::fill_n(header.begin() + static_cast<std::ptrdiff_t>(at), 4, uint8_t{0xFF});
  };
  unknown(4);                  // the RIFF chunk's size
  unknown(header.size() - 4);  // the data chunk's size
  return header;
}

// The first `frames` frames of `testSignal` rendered from its start.
std::vector<uint8_t> Render(const TestSignal& testSignal, int64_t frames) {
  SignalRenderer renderer(testSignal);
  std::vector<uint8_t> bytes(static_cast<size_t>(frames) * renderer.FrameSize());
  renderer.Next(frames, bytes);
  return bytes;
}

}  // namespace

std::optional<std::string> PrepareLoop(TestSignal& testSignal, const RenderOptions& options,
                                       std::string& notes) {
  // A render made periodic by --period already repeats, sample for sample, on its period: the
  // loop plays that one period.
  if (const int64_t period = ExactPeriod(testSignal); period > 0) {
    testSignal.format.frames = period;
    notes += "sorvel-render: --loop: the signal repeats every " + std::to_string(period) +
             " frames (--period)\n";
    return std::nullopt;
  }
  // Channel identification is one whole cycle of turns: it repeats on its own length.
  if (IsChannelId(testSignal)) {
    notes += "sorvel-render: --loop: the turns repeat every " +
             std::to_string(testSignal.format.frames) + " frames\n";
    return std::nullopt;
  }
  const TestSignal snapped = SnapTonesToLength(testSignal);
  if (!LoopPeriod(snapped)) {
    const int c = FirstChannelThatCannotLoop(snapped);
    const std::string what = options.Given("--preset")
                                 ? "--preset " + options.preset
                                 : "--wave-" + ChannelSuffix(c) + " " + options.channel[c].wave;
    return "--loop: " + what +
           " cannot repeat without a step; only tones and signals made periodic by --period loop";
  }
  const int channels = snapped.format.channels;
  for (int c = 0; c < channels; ++c) {
    if (snapped.channel[c].kind != SignalKind::kTone) continue;  // silent
    char line[200];
    std::snprintf(line, sizeof line,
                  "sorvel-render: --loop: %s plays %.6f Hz, %lld cycles in each %lld-frame loop\n",
                  ChannelNoun(c, channels).c_str(), snapped.channel[c].freq,
                  static_cast<long long>(CyclesInLength(snapped, c)),
                  static_cast<long long>(snapped.format.frames));
    notes += line;
  }
  testSignal = snapped;
  return std::nullopt;
}

int PlayLoop(const TestSignal& testSignal, const std::string& device) {
  const int64_t period = testSignal.format.frames;
  PlayerProcess player(device);
  std::vector<uint8_t> lead, cycle;
  try {
    TestSignal plain = testSignal;
    plain.fadeFrames = 0;
    cycle = Render(plain, period);
    if (testSignal.fadeFrames > 0) {
      // The fade-in: the start of a render long enough that its fade-out lies beyond the periods
      // taken, which then go on exactly as the loop does.
      const int64_t periods = (testSignal.fadeFrames + period - 1) / period;
      TestSignal fadingIn = testSignal;
      fadingIn.format.frames = 2 * periods * period;
      lead = Render(fadingIn, periods * period);
    }
  } catch (const std::exception& failure) {
    std::cerr << "sorvel-render: cannot render the signal: " << failure.what() << "\n";
    return kRenderError;
  }
  bool going = player.Write(OpenEndedHeader(testSignal.format));
  if (going && !lead.empty()) going = player.Write(lead);
  lead = {};
  // The same bytes, over and over: nothing is rendered or held beyond this one period.
  while (going) going = player.Write(cycle);
  return player.Finish();
}

}  // namespace sorvel

// SPDX-License-Identifier: MIT
#include "cli/ChannelId.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "io/ChannelLayout.h"

namespace sorvel {

int64_t ChannelNoiseFrames(int32_t rate) {
  return 2 * int64_t{rate};
}

int64_t ChannelFadeFrames(int32_t rate) {
  return int64_t{rate} / 100;
}

int64_t ChannelTurnFrames(int32_t rate) {
  // At 11025 frames a second this is 22050 + 5512 = 27562: the half frame is dropped.
  return ChannelNoiseFrames(rate) + int64_t{rate} / 2;
}

int64_t ChannelIdCycleFrames(int32_t rate, int channels) {
  return channels * ChannelTurnFrames(rate);
}

// At 48000 the turns start at 0, 120000 and so on, the last 24000 frames of each silent; stereo
// makes 240000 frames.
void MakeChannelId(TestSignal& testSignal) {
  const int32_t rate = testSignal.format.rate;
  testSignal.format.frames = ChannelIdCycleFrames(rate, testSignal.format.channels);
  for (int c = 0; c < testSignal.format.channels; ++c) {
    ChannelSignal& signal = testSignal.channel[c];
    signal.activeFrom = c * ChannelTurnFrames(rate);
    signal.activeFrames = ChannelNoiseFrames(rate);
    signal.activeFade = ChannelFadeFrames(rate);
  }
}

std::vector<ChannelTurn> ChannelTurns(const TestSignal& testSignal) {
  const uint32_t mask = ChannelMaskOf(testSignal.format);
  std::vector<ChannelTurn> turns;
  for (int c = 0; c < testSignal.format.channels; ++c) {
    turns.push_back({c, testSignal.channel[c].activeFrom, PositionName(ChannelPosition(mask, c))});
  }
  return turns;
}

std::string TurnLine(const ChannelTurn& turn, int32_t rate, bool withTime) {
  std::string line = turn.speaker + " (channel " + std::to_string(turn.channel + 1) + ")";
  if (withTime) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, " at %.1f s", static_cast<double>(turn.first) / rate);
    line += seconds;
  }
  return line;
}

struct TurnAnnouncer::State {
  std::mutex mutex;
  std::condition_variable stop;
  bool stopping = false;
  std::thread thread;
};

TurnAnnouncer::TurnAnnouncer(const TestSignal& testSignal, bool looping)
    : state_(std::make_unique<State>()) {
  // Taken before the thread exists, so that its start-up time does not delay the lines.
  const auto start = std::chrono::steady_clock::now();
  const int32_t rate = testSignal.format.rate;
  const int64_t cycle = testSignal.format.frames;
  state_->thread =
      std::thread([this, start, rate, cycle, looping, turns = ChannelTurns(testSignal)] {
        std::unique_lock lock(state_->mutex);
        for (int64_t from = 0;; from += cycle) {
          for (const ChannelTurn& turn : turns) {
            // Each due time is counted from the start, so delays do not add up. Multiplying before
            // dividing keeps the fraction of a second: frame 120000 at 48000 is due after 2500000
            // microseconds.
            const auto due =
                start + std::chrono::microseconds((from + turn.first) * 1'000'000 / rate);
            // True means stopping was set, even before the wait began; false means the turn is
            // due.
            if (state_->stop.wait_until(lock, due, [this] { return state_->stopping; })) return;
            const std::string line = TurnLine(turn, rate, false) + "\n";
            std::fputs(line.c_str(), stderr);
          }
          // A looped cycle of no frames would make every line due at once, without end.
          if (!looping || cycle <= 0) return;
        }
      });
}

TurnAnnouncer::~TurnAnnouncer() {
  {
    // Setting the flag under the mutex keeps the notification from falling between the thread's
    // check and its sleep. The lock is released before join, since the thread needs it to wake.
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->stop.notify_all();
  state_->thread.join();
}

bool IsChannelId(const TestSignal& testSignal) {
  // MakeChannelId gives every channel a length, so the first one answers for all.
  return testSignal.format.channels > 0 && testSignal.channel[0].activeFrames >= 0;
}

}  // namespace sorvel

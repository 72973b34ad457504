// SPDX-License-Identifier: MIT
#pragma once
// The channel-identification signal: pink noise in each channel of the layout in turn, the others
// silent, so that a person can hear which speaker each channel reaches.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "synth/testsignal/TestSignal.h"

namespace sorvel {

// Each channel's turn: two seconds of noise, faded in and out over 10 ms so that no speaker
// clicks, then half a second (rounded down to a frame) of silence before the next. The turns of
// all channels make one cycle, which ends in silence and so repeats without a step.
int64_t ChannelTurnFrames(int32_t rate);  // noise and gap
int64_t ChannelNoiseFrames(int32_t rate);
int64_t ChannelFadeFrames(int32_t rate);

// Frames of one whole cycle: a render of exactly this length, played over and over, repeats
// exactly with this period.
int64_t ChannelIdCycleFrames(int32_t rate, int channels);

// Makes testSignal (every channel already carrying the noise, format set but its length) one
// cycle of channel identification: the length and each channel's active frames.
void MakeChannelId(TestSignal& testSignal);

// The turn a channel has: where its noise starts, and the speaker it names.
struct ChannelTurn {
  int channel;          // from 0
  int64_t first;        // frame
  std::string speaker;  // "front left", "LFE", ...
};

std::vector<ChannelTurn> ChannelTurns(const TestSignal& testSignal);

// The line that names a turn: "front left (channel 1)", with " at 2.5 s" when `withTime`.
std::string TurnLine(const ChannelTurn& turn, int32_t rate, bool withTime);

// Names each turn on standard error as it plays: from its start, each turn's line is written
// when its first frame is due, counted on the steady clock; the destructor stops early if the
// sound ends first. When `looping`, the cycle of turns is named again and again, every
// format.frames frames, as a looped play repeats it.
class TurnAnnouncer {
 public:
  explicit TurnAnnouncer(const TestSignal& testSignal, bool looping = false);
  ~TurnAnnouncer();
  TurnAnnouncer(const TurnAnnouncer&) = delete;
  TurnAnnouncer& operator=(const TurnAnnouncer&) = delete;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Whether testSignal is channel identification (its channels active in turn).
bool IsChannelId(const TestSignal& testSignal);

}  // namespace sorvel

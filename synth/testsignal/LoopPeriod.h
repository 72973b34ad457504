// SPDX-License-Identifier: MIT
#pragma once
// Playing a signal round and round: whether its render repeats exactly, so that one period played
// again and again joins without a step, and tones made to repeat in a chosen length.

#include <cstdint>
#include <optional>

#include "synth/testsignal/TestSignal.h"

namespace sorvel {

// The length in frames (> 0) after which every channel of `testSignal`, fades aside, starts
// again exactly where it began: the render repeats with this period. nullopt when some channel
// never repeats (sweeps, noise) or a tone's cycles do not fit a whole number of times in the
// stream's length. A stream of format.frames frames is the period when it holds a whole number of
// cycles of every channel.
std::optional<int64_t> LoopPeriod(const TestSignal& testSignal);

// The channel (0..channels - 1) that cannot repeat, for a refusal that names it, when LoopPeriod
// has none.
int FirstChannelThatCannotLoop(const TestSignal& testSignal);

// `testSignal` with every tone moved to the nearest frequency that fits a whole number of cycles
// (at least one, unless it is 0 Hz) into the stream's length (format.frames, > 0), the one a tone
// of that frequency repeats in: the tone's new frequency is cycles x rate / frames. Other signals
// are unchanged.
TestSignal SnapTonesToLength(TestSignal testSignal);

// Cycles of channel `c`'s tone in the stream's length, after SnapTonesToLength.
int64_t CyclesInLength(const TestSignal& testSignal, int c);

}  // namespace sorvel

// SPDX-License-Identifier: MIT
#pragma once
// --period and the signals that repeat on it: periodic noise, multitone and snapped tones.

#include <optional>
#include <string>
#include <vector>

#include "cli/RenderOptions.h"
#include "synth/testsignal/TestSignal.h"

namespace sorvel {

// Whether a channel's --freq and --end-freq give a band of bins: noise and multitone with --period.
bool TakesBand(SignalKind kind, const RenderOptions& o);

// Reads --period, --tones-per-octave and --phases: makes noise periodic, sets each band's bins,
// snaps tones to whole cycles in the period. After the channels, the duration and the fade are
// read. Returns the one-line refusal, or nullopt.
std::optional<std::string> ReadPeriodic(const RenderOptions& o, TestSignal& testSignal);

// For standard error: each periodic channel's bins, a snapped tone's exact frequency, a
// multitone's crest factor.
std::vector<std::string> PeriodicNotes(const TestSignal& testSignal);

}  // namespace sorvel

// SPDX-License-Identifier: MIT
#pragma once
// The options of a measurement render: the synchronized sweep's length, the silence around the
// signal and the inverse filter, and the lines that report what was made of them.

#include <optional>
#include <string>
#include <vector>

#include "cli/RenderOptions.h"
#include "synth/testsignal/TestSignal.h"

namespace sorvel {

// Fixes each synchronized sweep's whole f1 L from the requested duration (format.frames) and sets
// format.frames to the sweep's own length. Returns the one-line refusal, or nullopt.
std::optional<std::string> ResolveSyncSweeps(const RenderOptions& o, TestSignal& testSignal);

// Reads --pre-silence and --post-silence and adds them to format.frames; checks --inverse.
std::optional<std::string> ReadSilencesAndInverse(const RenderOptions& o, TestSignal& testSignal);

// The channel whose synchronized sweep --inverse inverts: the left's if it is one, else the
// right's; nullopt when neither is.
std::optional<int> InverseChannel(const TestSignal& testSignal);

// L in seconds and the duration T = L ln(f2 / f1) actually used, of a synchronized sweep.
long double SyncSweepL(const ChannelSignal& signal);
long double SyncSweepSeconds(const ChannelSignal& signal);

// What the render is, for standard error: one line per synchronized sweep with its f1 L, L, T, its
// frames and where it starts after the silence.
std::vector<std::string> SignalNotes(const TestSignal& testSignal);

}  // namespace sorvel

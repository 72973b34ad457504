// SPDX-License-Identifier: MIT
#pragma once
// Tone bursts (--wave-l tone-burst) and the CEA-2010 preset built from them.

#include <optional>
#include <string>
#include <vector>

#include "cli/RenderOptions.h"
#include "synth/testsignal/TestSignal.h"

namespace sorvel {

// --preset cea-2010: tone bursts on both channels at full scale (peak), at the centre --freq-l
// names (63 Hz unless given): the one signal option a preset takes.
inline constexpr const char* kBurstPresetName = "cea-2010";

// Sets each burst channel's slot (a burst every second) and, for the preset, snaps its frequency
// to the nearest third-octave centre from 20 to 200 Hz. Returns the one-line refusal, or nullopt.
std::optional<std::string> ReadBursts(const RenderOptions& o, TestSignal& testSignal);

// For standard error: the burst frequency of each burst channel.
std::vector<std::string> BurstNotes(const TestSignal& testSignal);

}  // namespace sorvel

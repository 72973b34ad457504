// SPDX-License-Identifier: MIT
#pragma once
// --play --loop: one period of the signal, rendered once, played again and again until a signal
// stops it.

#include <optional>
#include <string>

#include "cli/RenderOptions.h"
#include "synth/testsignal/TestSignal.h"

namespace sorvel {

// `testSignal` made ready to loop: its tones moved to whole cycles in its length, which becomes
// the loop's period. The refusal naming the option, e.g. "--loop: ...", when it cannot repeat
// without a step. Writes the exact frequencies of the tones to `notes`, a line each.
std::optional<std::string> PrepareLoop(TestSignal& testSignal, const RenderOptions& options,
                                       std::string& notes);

// Plays `testSignal` (prepared by PrepareLoop) round and round until SIGINT, SIGTERM or SIGHUP,
// which fade it out and end the program with 130. A --fade is a fade-in at the start; the stop has
// a short fade of its own. Returns only when it could not be played: kNotPlayed, or 1 when it
// could not be rendered.
int PlayLoop(const TestSignal& testSignal, const std::string& device);

}  // namespace sorvel

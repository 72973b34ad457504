// SPDX-License-Identifier: MIT
#pragma once
// The command line of the test-signal mode, turned into the TestSignal a render is made from.

#include <string>
#include <variant>
#include <vector>

#include "cli/RenderOptions.h"
#include "synth/testsignal/TestSignal.h"

namespace sorvel {

// The test signal the options describe (a preset filled in), or the one-line complaint about the
// first option that is not accepted ("--rate: accepts ..."). Whether the file fits the WAV format's
// 4 GiB is checked separately, against the header that would be written. Settings that are legal
// but likely mistakes (a tone above half the rate, --a4 without a note name) add one line each to
// `warnings` when it is given.
std::variant<TestSignal, std::string> BuildTestSignal(const RenderOptions& options,
                                                      std::vector<std::string>* warnings = nullptr);

// The option that names the duration: --frames when given, otherwise --seconds.
std::string DurationOption(const RenderOptions& options);

}  // namespace sorvel

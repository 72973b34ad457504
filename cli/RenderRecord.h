// SPDX-License-Identifier: MIT
#pragma once
// The record --info writes: the program's version, every option as resolved and the measured
// levels, as JSON. The same options and version give the same bytes: nothing in it depends on the
// time, the machine or the order of anything but the options.

#include <string>
#include <vector>

#include "cli/LevelMeter.h"
#include "cli/RenderOptions.h"
#include "synth/testsignal/TestSignal.h"

namespace sorvel {

// The JSON text of the record, ending in a newline.
std::string RenderRecord(const RenderOptions& options, const TestSignal& testSignal,
                         const std::vector<ChannelLevels>& levels);

}  // namespace sorvel

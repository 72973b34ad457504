// SPDX-License-Identifier: MIT
#pragma once
// The sound server's sinks (its outputs), for choosing where to play.

#include <optional>
#include <string>
#include <vector>

namespace sorvel {

struct SinkName {
  std::string name;         // what a stream is played on, e.g. alsa_output.pci-0000_00_1f.3...
  std::string description;  // what a mixer shows, e.g. "Built-in Audio Analogue Stereo"
};

// The server's sinks, in its order; nullopt when no server answers within a few seconds.
std::optional<std::vector<SinkName>> ListSinks();

}  // namespace sorvel

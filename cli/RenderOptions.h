// SPDX-License-Identifier: MIT
#pragma once
// The renderer's command line, checked strictly: unlike the window, it never guesses.

#include <optional>
#include <string>
#include <vector>

#include "HeadlessPanel.h"

namespace sorvel {

struct ChannelOptions {
  std::string freq = "440";
  std::string level = "-10";
  std::string wave = "sine";
  std::string harmonics = "100,0,0,0,0,0,0,0,0,0";
};

struct RenderOptions {
  std::string channels = "1";
  std::string bits = "8";
  std::string rate = "22050";
  std::string seconds = "3";
  ChannelOptions channel[2];
  std::string output;  // "-" for standard output, empty when not given
  bool play = false;
};

// Checks every option and sets the panel's controls to the values it names. Returns the one-line
// complaint about the first option that is not accepted, or nullopt.
std::optional<std::string> ApplyOptions(const RenderOptions& options, HeadlessPanel& panel);

}  // namespace sorvel

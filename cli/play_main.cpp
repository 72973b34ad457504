// SPDX-License-Identifier: MIT
// sorvel-play: plays one image of this program, read from standard input, through the sound
// server and returns once it has been heard to the end. sorvel-render starts it for --play; its
// messages carry the name it was started under.
//
// It links no Qt: its start-up time is part of the time until the tone is heard.
//
// Exit status: 0 heard to the end; 2 the input is not an image of this program; 3 nothing (or not
// all) could be played.

#include <cstdint>
#include <cstdio>
#include <future>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "PulsePlayer.h"
#include "WaveImage.h"

namespace {

constexpr int kNotAnImage = 2;
constexpr int kNotPlayed = 3;

std::vector<uint8_t> ReadStandardInput() {
  std::vector<uint8_t> bytes;
  uint8_t buffer[1 << 16];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  return bytes;
}

std::string BaseName(const char* path) {
  const std::string name = path && *path ? path : "sorvel-play";
  return name.substr(name.find_last_of('/') + 1);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string name = BaseName(argc > 0 ? argv[0] : nullptr);
  std::promise<sorvel::PlayEnding> ended;
  // Connects to the server while the image is still arriving.
  sorvel::PulsePlayer player(
      [&ended](uint64_t, sorvel::PlayEnding ending) { ended.set_value(ending); });

  auto image = sorvel::ReadWaveImage(ReadStandardInput());
  if (!image) {
    std::cerr << name << ": standard input is not a tone image\n";
    return kNotAnImage;
  }
  if (player.Play(std::move(image)) == 0) {
    std::cerr << name << ": no sound output takes the tone; nothing was played\n";
    return kNotPlayed;
  }
  switch (ended.get_future().get()) {
    case sorvel::PlayEnding::kHeardToEnd:
      return 0;
    case sorvel::PlayEnding::kNotPlayed:
      std::cerr << name << ": no sound output takes the tone; nothing was played\n";
      return kNotPlayed;
    case sorvel::PlayEnding::kInterrupted:
      break;
  }
  std::cerr << name << ": the sound output failed before the end of the tone\n";
  return kNotPlayed;
}

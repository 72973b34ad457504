// SPDX-License-Identifier: MIT
// Writes the values F of a noise signal to stdout as little-endian binary32, for the spectrum
// tests: signal_values white|pink RATE SEED FRAMES
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "synth/testsignal/SignalSources.h"

// Renders the requested number of frames for channel 0 in blocks of 65536, narrows each double to
// float and writes the block to stdout. One pink generator serves the whole run and carries its
// state from block to block, so blocks must be drawn in order, while white noise is addressed by
// the block's first frame. The exit code is 2 for a wrong argument count or noise name and 1 for a
// short write.
int main(int argc, char** argv) {
  if (argc != 5 || (std::strcmp(argv[1], "white") != 0 && std::strcmp(argv[1], "pink") != 0)) {
    std::fprintf(stderr, "usage: signal_values white|pink RATE SEED FRAMES\n");
    return 2;
  }
  const bool pink = std::strcmp(argv[1], "pink") == 0;
  const auto rate = static_cast<int32_t>(std::atol(argv[2]));
  const uint64_t seed = std::strtoull(argv[3], nullptr, 10);
  const int64_t frames = std::atoll(argv[4]);
  sorvel::PinkNoise pinkNoise(rate, seed, 0);
  constexpr int64_t kBlock = 65536;
  std::vector<double> values(kBlock);
  std::vector<float> out(kBlock);
  for (int64_t first = 0; first < frames; first += kBlock) {
    const int64_t n = std::min(kBlock, frames - first);
    if (pink) {
      pinkNoise.Next(n, values.data());
    } else {
      sorvel::WhiteNoiseValues(seed, 0, first, n, values.data());
    }
    for (int64_t i = 0; i < n; ++i) out[i] = static_cast<float>(values[i]);
    if (std::fwrite(out.data(), sizeof(float), n, stdout) != static_cast<size_t>(n)) return 1;
  }
  return 0;
}

// SPDX-License-Identifier: MIT
#pragma once
// Small images for the audio tests, built sample by sample, and reading out what a source hands
// the server.

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "audio/pulse/SampleSource.h"
#include "io/WaveImage.h"

namespace sorvel::test {

// An image holding exactly the given sample values (8-bit: 0..255, 16-bit: signed), frame by frame.
inline std::shared_ptr<WaveImage> ImageOf(uint16_t channels, uint16_t bytesPerSample, int32_t rate,
                                          std::initializer_list<int> samples) {
  WaveFormat format{channels, bytesPerSample, rate,
                    static_cast<int32_t>(samples.size() / channels)};
  auto image = std::make_shared<WaveImage>(format);
  for (int sample : samples) {
    if (bytesPerSample == 1) {
      image->Append8(sample);
    } else {
      image->Append16(sample);
    }
  }
  return image;
}

// A 16-bit mono sine of `seconds` at 44100 Hz.
inline std::shared_ptr<WaveImage> Tone(double seconds, double hz = 440) {
  const int count = static_cast<int>(seconds * 44100);
  auto image = std::make_shared<WaveImage>(WaveFormat{1, 2, 44100, count});
  for (int i = 0; i < count; ++i) {
    image->Append16(
        static_cast<int>(std::lround(8000 * std::sin(2 * std::numbers::pi * hz * i / 44100))));
  }
  return image;
}

// Everything `source` hands out now, read in pieces of `piece` bytes; every piece must end on a
// frame.
inline std::vector<uint8_t> ReadInPieces(SampleSource& source, size_t piece) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> buffer(piece);
  while (size_t n = source.Read(buffer)) {
    EXPECT_EQ(n % FrameBytes(source.Layout()), 0u) << "a piece ends inside a frame";
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(n));
  }
  return out;
}

}  // namespace sorvel::test

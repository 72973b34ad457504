// SPDX-License-Identifier: MIT
#pragma once
// One complete WAV file image in memory: the 44-byte PCM header of io/WaveHeader.h and the sample
// frames. The window's images hold whole seconds at an even rate, so their data never needs the pad
// byte that odd-sized data takes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "io/ImageMemory.h"

namespace sorvel {

struct WaveFormat {
  uint16_t channels = 1;        // 1 or 2
  uint16_t bytesPerSample = 1;  // 1 (unsigned 8-bit) or 2 (signed 16-bit little-endian)
  int32_t sampleRate = 22050;   // frames per second
  int32_t sampleCount = 0;      // frames

  uint32_t DataSize() const;
  uint32_t FrameSize() const { return uint32_t{channels} * bytesPerSample; }
};

// An image is written once by the generator and never changed afterwards.
class WaveImage {
 public:
  static constexpr size_t kHeaderSize = 44;

  // Begins an image: the complete header, with room reserved for every sample. `format` is one the
  // header can describe: 1 or 2 channels at a positive rate.
  explicit WaveImage(const WaveFormat& format);

  // Appends one sample; only the low 8 or 16 bits of the value are stored.
  void Append8(int sample) { bytes_.push_back(static_cast<uint8_t>(sample)); }
  void Append16(int sample) {
    bytes_.push_back(static_cast<uint8_t>(sample));
    bytes_.push_back(static_cast<uint8_t>(static_cast<unsigned>(sample) >> 8));
  }

  // Appends `count` zero bytes and returns them, for writers that fill the data in bulk.
  std::span<uint8_t> AppendZeros(size_t count);
  // Appends `count` bytes of unspecified value and returns them, for writers that set every one.
  std::span<uint8_t> AppendUnset(size_t count);

  const WaveFormat& format() const { return format_; }
  const uint8_t* data() const { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }
  std::span<const uint8_t> bytes() const { return bytes_; }

 private:
  WaveFormat format_;
  ImageBytes bytes_;
};

// Reads back an image this program wrote: the bytes must be exactly one of its images, a header of
// one of the formats above followed by exactly its data. nullptr for anything else.
std::shared_ptr<const WaveImage> ReadWaveImage(std::span<const uint8_t> bytes);

}  // namespace sorvel

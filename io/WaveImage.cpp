// SPDX-License-Identifier: MIT
#include "io/WaveImage.h"

#include <algorithm>

namespace sorvel {
namespace {

constexpr uint32_t Tag(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 |
         uint32_t(uint8_t(text[2])) << 16 | uint32_t(uint8_t(text[3])) << 24;
}

void AppendWord(ImageBytes& bytes, uint32_t word) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(word >> shift));
}

}  // namespace

uint32_t WaveFormat::DataSize() const {
  return uint32_t{channels} * static_cast<uint32_t>(sampleCount) * bytesPerSample;
}

WaveImage::WaveImage(const WaveFormat& format) : format_(format) {
  const uint32_t dataSize = format.DataSize();
  bytes_.reserve(kHeaderSize + dataSize);
  // Eleven little-endian words; the 16-bit field pairs at offsets 20 and 32 are one word each.
  const uint32_t header[] = {
      Tag("RIFF"),
      dataSize + 36,
      Tag("WAVE"),
      Tag("fmt "),
      16,
      uint32_t{format.channels} * 65536 + 1,
      static_cast<uint32_t>(format.sampleRate),
      uint32_t{format.bytesPerSample} * static_cast<uint32_t>(format.sampleRate) * format.channels,
      uint32_t{format.bytesPerSample} * 8 * 65536 +
          uint32_t{format.channels} * format.bytesPerSample,
      Tag("data"),
      dataSize,
  };
  for (uint32_t word : header) AppendWord(bytes_, word);
}

std::span<uint8_t> WaveImage::AppendZeros(size_t count) {
  const std::span<uint8_t> appended = AppendUnset(count);
  std::fill(appended.begin(), appended.end(), uint8_t{0});
  return appended;
}

std::span<uint8_t> WaveImage::AppendUnset(size_t count) {
  const size_t start = bytes_.size();
  bytes_.resize(start + count);
  return std::span<uint8_t>(bytes_).subspan(start);
}

std::shared_ptr<const WaveImage> ReadWaveImage(std::span<const uint8_t> bytes) {
  if (bytes.size() < WaveImage::kHeaderSize) return nullptr;
  const auto field = [&](size_t offset, size_t width) {
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i) value |= uint32_t{bytes[offset + i]} << (8 * i);
    return value;
  };
  WaveFormat format;
  format.channels = static_cast<uint16_t>(field(22, 2));
  format.bytesPerSample = static_cast<uint16_t>(field(34, 2) / 8);
  format.sampleRate = static_cast<int32_t>(field(24, 4));
  const bool known = (format.channels == 1 || format.channels == 2) &&
                     (format.bytesPerSample == 1 || format.bytesPerSample == 2) &&
                     (format.sampleRate == 22050 || format.sampleRate == 44100);
  const size_t data = bytes.size() - WaveImage::kHeaderSize;
  if (!known || data % format.FrameSize() != 0 || data / format.FrameSize() > 0x7FFFFFFF) {
    return nullptr;
  }
  format.sampleCount = static_cast<int32_t>(data / format.FrameSize());
  auto image = std::make_shared<WaveImage>(format);
  if (!std::equal(image->bytes().begin(), image->bytes().end(), bytes.begin())) return nullptr;
  std::copy(bytes.begin() + WaveImage::kHeaderSize, bytes.end(), image->AppendUnset(data).begin());
  return image;
}

}  // namespace sorvel

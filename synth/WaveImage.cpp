/*
 * Builds a RIFF/WAVE file in memory: the constructor writes the whole header from the format, then
 * the append methods grow the buffer and return the new bytes to fill. Appends leave the header
 * alone, so they must add up to DataSize().
 */
#include "WaveImage.h"

#include <algorithm>

namespace sorvel {
namespace {

// The first character takes the low byte, so AppendWord stores the text in reading order.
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

// For 2 channels the word at offset 20 is 2 * 65536 + 1, stored as 01 00 02 00.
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

// The span is valid until the buffer reallocates, which the constructor's reserve prevents while
// appends stay within DataSize().
std::span<uint8_t> WaveImage::AppendUnset(size_t count) {
  const size_t start = bytes_.size();
  bytes_.resize(start + count);
  return std::span<uint8_t>(bytes_).subspan(start);
}

}  // namespace sorvel

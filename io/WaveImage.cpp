// SPDX-License-Identifier: MIT
#include "io/WaveImage.h"

#include <algorithm>
#include <cassert>

#include "io/WaveHeader.h"

namespace sorvel {
namespace {

// Any sample width other than 2 bytes is taken as unsigned 8-bit.
StreamFormat StreamFormatOf(const WaveFormat& format) {
  return {format.sampleRate, format.channels,
          format.bytesPerSample == 2 ? SampleEncoding::kSigned16 : SampleEncoding::kUnsigned8,
          format.sampleCount};
}

// Whether `format` is one the window makes.
bool WindowFormat(const StreamFormat& format) {
  return (format.encoding == SampleEncoding::kUnsigned8 ||
          format.encoding == SampleEncoding::kSigned16) &&
         (format.rate == 22050 || format.rate == 44100);
}

}  // namespace

uint32_t WaveFormat::DataSize() const {
  // The product is taken in 32 bits, so it must stay below 4 GiB: one second of 16-bit stereo at
  // 44100 is 2 x 44100 x 2 = 176400 bytes.
  return uint32_t{channels} * static_cast<uint32_t>(sampleCount) * bytesPerSample;
}

WaveImage::WaveImage(const WaveFormat& format) : format_(format) {
  const std::vector<uint8_t> header = WaveHeader(StreamFormatOf(format));
  assert(header.size() == kHeaderSize);
  // Appends up to the declared data size then cause no reallocation, so spans handed out earlier
  // stay valid.
  bytes_.reserve(kHeaderSize + format.DataSize());
  bytes_.insert(bytes_.end(), header.begin(), header.end());
}

std::span<uint8_t> WaveImage::AppendZeros(size_t count) {
  const std::span<uint8_t> appended = AppendUnset(count);
  std::fill(appended.begin(), appended.end(), uint8_t{0});
  return appended;
}

// The span points into bytes_ and lasts only until an append outgrows the reserved capacity.
std::span<uint8_t> WaveImage::AppendUnset(size_t count) {
  const size_t start = bytes_.size();
  bytes_.resize(start + count);
  return std::span<uint8_t>(bytes_).subspan(start);
}

std::shared_ptr<const WaveImage> ReadWaveImage(std::span<const uint8_t> bytes) {
  WaveStreamHeader header;
  if (ReadWaveStreamHeader(bytes, header) != HeaderStatus::kComplete) return nullptr;
  const StreamFormat& stream = header.format;
  // Cannot wrap: kComplete means the prefix reached at least the first data byte.
  const size_t data = bytes.size() - header.headerBytes;
  // An "unknown" data size is an empty optional, which equals no number and is refused here.
  // Partial frames are too: 10 bytes of 16-bit stereo leave 2 over. The frame limit keeps the cast
  // to int32_t exact.
  if (!WindowFormat(stream) || header.headerBytes != WaveImage::kHeaderSize ||
      header.dataBytes != data || data % FrameBytes(stream) != 0 || stream.frames > 0x7FFFFFFF) {
    return nullptr;
  }
  const WaveFormat format{static_cast<uint16_t>(stream.channels),
                          static_cast<uint16_t>(BytesPerSample(stream.encoding)), stream.rate,
                          static_cast<int32_t>(stream.frames)};
  auto image = std::make_shared<WaveImage>(format);
  // Its own header, to the byte: a header this program would not have written is not its image.
  if (!std::equal(image->bytes().begin(), image->bytes().end(), bytes.begin())) return nullptr;
  // Until here the image held its header alone, which the comparison above relies on.
  std::copy(bytes.begin() + WaveImage::kHeaderSize, bytes.end(), image->AppendUnset(data).begin());
  return image;
}

}  // namespace sorvel

// SPDX-License-Identifier: MIT
// The WAV header of a stream of any format.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "io/WaveHeader.h"

namespace sorvel {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// The speaker positions a channel mask names: front centre for one channel, front left and right
// for two.
constexpr uint32_t kMaskMono = 0x4;
constexpr uint32_t kMaskStereo = 0x3;
// The GUID tail shared by the sub-formats of WAVE_FORMAT_EXTENSIBLE; the first two bytes are the
// old format tag (1 PCM, 3 IEEE float).
constexpr uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr uint16_t kSubFormatPcm = 1;
constexpr uint16_t kSubFormatFloat = 3;

class HeaderBytes {
 public:
  void Tag(const char (&text)[5]) { bytes_.insert(bytes_.end(), text, text + 4); }
  void Half(uint16_t value) { Little(value, 2); }
  void Word(uint32_t value) { Little(value, 4); }
  void Raw(const uint8_t* data, size_t size) { bytes_.insert(bytes_.end(), data, data + size); }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  void Little(uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  std::vector<uint8_t> bytes_;
};

bool Extensible(SampleEncoding encoding) {
  return encoding != SampleEncoding::kUnsigned8 && encoding != SampleEncoding::kSigned16;
}

// Bytes of the header: RIFF and WAVE, the fmt chunk (16 or 40 bytes of fields), for
// WAVE_FORMAT_EXTENSIBLE the fact chunk, and the data chunk's tag and size.
uint32_t HeaderSize(SampleEncoding encoding) {
  return Extensible(encoding) ? 80 : 44;
}

bool ValidFormat(const StreamFormat& format) {
  return (format.channels == 1 || format.channels == 2) && format.rate > 0 && format.frames >= 0 &&
         BytesPerSample(format.encoding) > 0;
}

}  // namespace

int BytesPerSample(SampleEncoding encoding) {
  switch (encoding) {
    case SampleEncoding::kUnsigned8:
      return 1;
    case SampleEncoding::kSigned16:
      return 2;
    case SampleEncoding::kSigned24:
      return 3;
    case SampleEncoding::kSigned32:
    case SampleEncoding::kFloat32:
      return 4;
  }
  return 0;
}

uint64_t DataBytes(const StreamFormat& format) {
  if (!ValidFormat(format)) return 0;
  const uint64_t frameSize = uint64_t(format.channels) * BytesPerSample(format.encoding);
  const uint64_t frames = static_cast<uint64_t>(format.frames);
  if (frames > std::numeric_limits<uint64_t>::max() / frameSize) {
    return std::numeric_limits<uint64_t>::max();
  }
  return frames * frameSize;
}

uint64_t PadBytes(const StreamFormat& format) {
  return DataBytes(format) & 1;
}

std::vector<uint8_t> WaveHeader(const StreamFormat& format) {
  if (!ValidFormat(format)) return {};
  const uint64_t dataBytes = DataBytes(format);
  const uint32_t headerSize = HeaderSize(format.encoding);
  // The RIFF size counts everything after its own field; a file beyond it cannot be described.
  const uint64_t padBytes = PadBytes(format);
  const uint64_t room = std::numeric_limits<uint32_t>::max() - (headerSize - 8);
  if (dataBytes > room || padBytes > room - dataBytes) return {};

  const uint16_t channels = static_cast<uint16_t>(format.channels);
  const uint16_t sampleBytes = static_cast<uint16_t>(BytesPerSample(format.encoding));
  const uint16_t blockAlign = static_cast<uint16_t>(channels * sampleBytes);
  const uint32_t rate = static_cast<uint32_t>(format.rate);
  const bool extensible = Extensible(format.encoding);
  const bool isFloat = format.encoding == SampleEncoding::kFloat32;

  HeaderBytes h;
  h.Tag("RIFF");
  h.Word(static_cast<uint32_t>(headerSize - 8 + dataBytes + padBytes));
  h.Tag("WAVE");
  h.Tag("fmt ");
  h.Word(extensible ? 40 : 16);
  h.Half(extensible ? kFormatExtensible : kFormatPcm);
  h.Half(channels);
  h.Word(rate);
  h.Word(rate * blockAlign);
  h.Half(blockAlign);
  h.Half(static_cast<uint16_t>(8 * sampleBytes));
  if (extensible) {
    h.Half(22);                         // the size of the extension
    h.Half(uint16_t(8 * sampleBytes));  // valid bits: every bit of the container
    h.Word(channels == 1 ? kMaskMono : kMaskStereo);
    h.Half(isFloat ? kSubFormatFloat : kSubFormatPcm);
    h.Raw(kSubFormatTail, sizeof kSubFormatTail);
    // Every format but WAVE_FORMAT_PCM carries the number of samples per channel: libsndfile
    // asks for it with the extensible tag whatever the sub-format.
    h.Tag("fact");
    h.Word(4);
    h.Word(static_cast<uint32_t>(format.frames));
  }
  h.Tag("data");
  h.Word(static_cast<uint32_t>(dataBytes));
  return h.Take();
}

}  // namespace sorvel

// SPDX-License-Identifier: MIT
// Every WAV header: written for a stream of any format, and read back as a stream arrives.

#include "io/WaveHeader.h"

#include "io/ChannelLayout.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace sorvel {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// The GUID tail shared by the sub-formats of WAVE_FORMAT_EXTENSIBLE; the first two bytes are the
// old format tag (1 PCM, 3 IEEE float).
constexpr uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// The data size a writer that cannot seek back leaves in the header.
constexpr uint32_t kUnknownSize = 0xFFFFFFFF;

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

// The plain PCM header holds 8 and 16 bits of one or two channels in their standard layout (mono,
// stereo); anything else needs the sub-format, the valid bits or the channel mask of
// WAVE_FORMAT_EXTENSIBLE.
bool Extensible(const StreamFormat& format) {
  const bool plainEncoding =
      format.encoding == SampleEncoding::kUnsigned8 || format.encoding == SampleEncoding::kSigned16;
  return !plainEncoding || format.channels > 2 ||
         ChannelMaskOf(format) != StandardChannelMask(format.channels);
}

// Bytes of the header: RIFF and WAVE, the fmt chunk (16 or 40 bytes of fields), for
// WAVE_FORMAT_EXTENSIBLE the fact chunk, and the data chunk's tag and size.
uint32_t HeaderSize(const StreamFormat& format) {
  return Extensible(format) ? 80 : 44;
}

bool ValidFormat(const StreamFormat& format) {
  return format.channels >= 1 && format.channels <= kMaxChannels &&
         MaskFits(ChannelMaskOf(format), format.channels) && format.rate > 0 &&
         format.frames >= 0 && BytesPerSample(format.encoding) > 0;
}

}  // namespace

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
  const uint32_t headerSize = HeaderSize(format);
  // The RIFF size counts everything after its own field; a file beyond it cannot be described.
  const uint64_t padBytes = PadBytes(format);
  const uint64_t room = std::numeric_limits<uint32_t>::max() - (headerSize - 8);
  if (dataBytes > room || padBytes > room - dataBytes) return {};

  const uint16_t channels = static_cast<uint16_t>(format.channels);
  const uint16_t sampleBytes = static_cast<uint16_t>(BytesPerSample(format.encoding));
  const uint16_t blockAlign = static_cast<uint16_t>(channels * sampleBytes);
  const uint32_t rate = static_cast<uint32_t>(format.rate);
  const bool extensible = Extensible(format);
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
    h.Word(ChannelMaskOf(format));
    h.Half(isFloat ? kFormatFloat : kFormatPcm);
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

// Reading.

namespace {

uint16_t U16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

std::optional<SampleEncoding> EncodingOf(uint16_t tag, uint16_t bits) {
  if (tag == kFormatFloat) {
    return bits == 32 ? std::optional(SampleEncoding::kFloat32) : std::nullopt;
  }
  if (tag != kFormatPcm) return std::nullopt;
  switch (bits) {
    case 8:
      return SampleEncoding::kUnsigned8;
    case 16:
      return SampleEncoding::kSigned16;
    case 24:
      return SampleEncoding::kSigned24;
    case 32:
      return SampleEncoding::kSigned32;
    default:
      return std::nullopt;
  }
}

// The format a "fmt " chunk's body describes, its length left unknown, if a stream may have it.
std::optional<StreamFormat> ReadFormatChunk(const uint8_t* body, uint32_t size) {
  if (size < 16) return std::nullopt;
  uint16_t tag = U16(body);
  const uint16_t channels = U16(body + 2);
  uint32_t mask = 0;
  const uint32_t rate = U32(body + 4);
  const uint16_t blockAlign = U16(body + 12);
  const uint16_t bits = U16(body + 14);
  if (tag == kFormatExtensible) {
    // cbSize, valid bits, channel mask, sub-format GUID.
    if (size < 40 || U16(body + 16) < 22) return std::nullopt;
    const uint16_t validBits = U16(body + 18);
    if (validBits == 0 || validBits > bits) return std::nullopt;
    if (std::memcmp(body + 26, kSubFormatTail, sizeof kSubFormatTail) != 0) return std::nullopt;
    tag = U16(body + 24);
    // A mask that names other than one position per channel (0, "none", among them) says nothing
    // this stream can use: the channels are taken in their count's standard layout.
    mask = U32(body + 20);
    if (!MaskFits(mask, channels) || mask == StandardChannelMask(channels)) mask = 0;
  }
  const std::optional<SampleEncoding> encoding = EncodingOf(tag, bits);
  if (!encoding || channels < 1 || channels > kMaxChannels || rate < uint32_t{kMinStreamRate} ||
      rate > uint32_t{kMaxStreamRate}) {
    return std::nullopt;
  }
  const StreamFormat format{static_cast<int32_t>(rate), channels, *encoding, -1, mask};
  if (blockAlign != FrameBytes(format)) return std::nullopt;
  return format;
}

}  // namespace

HeaderStatus ReadWaveStreamHeader(std::span<const uint8_t> prefix, WaveStreamHeader& header) {
  const auto refuseOrWait = [&](size_t needed) {
    return needed > kMaxWaveHeaderBytes ? HeaderStatus::kRefused : HeaderStatus::kNeedMore;
  };
  if (prefix.size() < 12) {
    // Refused as soon as what has come cannot start a WAV stream.
    const size_t known = std::min<size_t>(prefix.size(), 4);
    if (known > 0 && std::memcmp(prefix.data(), "RIFF", known) != 0) return HeaderStatus::kRefused;
    return HeaderStatus::kNeedMore;
  }
  if (std::memcmp(prefix.data(), "RIFF", 4) != 0 || std::memcmp(prefix.data() + 8, "WAVE", 4)) {
    return HeaderStatus::kRefused;
  }
  std::optional<StreamFormat> format;
  size_t at = 12;
  for (;;) {
    if (prefix.size() < at + 8) return refuseOrWait(at + 8);
    const uint8_t* chunk = prefix.data() + at;
    const uint32_t size = U32(chunk + 4);
    if (std::memcmp(chunk, "data", 4) == 0) {
      if (!format) return HeaderStatus::kRefused;  // data before its format
      header.format = *format;
      header.headerBytes = at + 8;
      header.dataBytes = size == kUnknownSize ? std::nullopt : std::optional<uint64_t>(size);
      if (header.dataBytes) header.format.frames = size / FrameBytes(*format);
      return HeaderStatus::kComplete;
    }
    const size_t next = at + 8 + size + (size & 1);  // chunks are padded to an even length
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (prefix.size() < at + 8 + size) return refuseOrWait(at + 8 + size);
      format = ReadFormatChunk(chunk + 8, size);
      if (!format) return HeaderStatus::kRefused;
    }
    if (next > kMaxWaveHeaderBytes) return HeaderStatus::kRefused;
    at = next;
  }
}

}  // namespace sorvel

// SPDX-License-Identifier: MIT
#include "audio/pulse/WaveStreamHeader.h"

#include <algorithm>
#include <cstring>

namespace sorvel {
namespace {

// Walks the chunks of a RIFF/WAVE prefix until it meets the data chunk, keeping the layout of the
// format chunk it passed. No state is kept between calls: after kNeedMore the caller passes a
// longer prefix from the start of the stream, and parsing begins again. The header is filled in
// only for kComplete.
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// Bytes 2..15 of the KSDATAFORMAT_SUBTYPE_PCM and _IEEE_FLOAT GUIDs; the first two are the tag.
constexpr uint8_t kSubformatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr uint32_t kUnknownSize = 0xFFFFFFFF;

uint16_t U16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t U32(const uint8_t* p) {
  // Each byte is widened to unsigned before its shift, so a high top byte cannot reach the sign
  // bit of an int.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Float is taken at 32 bits only, and PCM at the four widths below; anything else has no coding.
std::optional<PcmCoding> CodingOf(uint16_t tag, uint16_t bits) {
  if (tag == kFormatFloat) return bits == 32 ? std::optional(PcmCoding::kFloat32) : std::nullopt;
  if (tag != kFormatPcm) return std::nullopt;
  switch (bits) {
    case 8:
      return PcmCoding::kUnsigned8;
    case 16:
      return PcmCoding::kSigned16;
    case 24:
      return PcmCoding::kSigned24;
    case 32:
      return PcmCoding::kSigned32;
    default:
      return std::nullopt;
  }
}

// The layout a "fmt " chunk's body describes, if the player plays it.
std::optional<PcmLayout> ReadFormat(const uint8_t* body, uint32_t size) {
  // The caller has checked that all `size` bytes are present, so the size checks here also bound
  // the reads: 16 for the basic fields, 40 to the end of the GUID.
  if (size < 16) return std::nullopt;
  uint16_t tag = U16(body);
  const uint16_t channels = U16(body + 2);
  const uint32_t rate = U32(body + 4);
  const uint16_t blockAlign = U16(body + 12);
  const uint16_t bits = U16(body + 14);
  if (tag == kFormatExtensible) {
    // cbSize, valid bits, channel mask, subformat GUID.
    if (size < 40 || U16(body + 16) < 22) return std::nullopt;
    const uint16_t validBits = U16(body + 18);
    // Fewer valid bits than the container holds are accepted, and the container's width picks the
    // coding: 24 valid bits in 32 are read as kSigned32.
    if (validBits == 0 || validBits > bits) return std::nullopt;
    if (std::memcmp(body + 26, kSubformatTail, sizeof kSubformatTail) != 0) return std::nullopt;
    tag = U16(body + 24);
  }
  const std::optional<PcmCoding> coding = CodingOf(tag, bits);
  if (!coding || channels < 1 || channels > 2 || rate < kMinPcmRate || rate > kMaxPcmRate) {
    return std::nullopt;
  }
  const PcmLayout layout{rate, channels, *coding};
  // The stated frame size must match the packed one, such as 4 for 16-bit stereo, or frames would
  // be cut in the wrong places.
  if (blockAlign != FrameBytes(layout)) return std::nullopt;
  return layout;
}

}  // namespace

HeaderStatus ReadWaveStreamHeader(std::span<const uint8_t> prefix, WaveStreamHeader& header) {
  // Waiting makes sense only while the bytes needed stay within the limit; beyond it, a longer
  // prefix would never be accepted.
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
  std::optional<PcmLayout> layout;
  size_t at = 12;
  for (;;) {
    if (prefix.size() < at + 8) return refuseOrWait(at + 8);
    const uint8_t* chunk = prefix.data() + at;
    const uint32_t size = U32(chunk + 4);
    if (std::memcmp(chunk, "data", 4) == 0) {
      if (!layout) return HeaderStatus::kRefused;  // data before its format
      header.layout = *layout;
      // With a 16-byte format chunk first, the data chunk starts at 12 + 8 + 16 = 36 and its
      // samples at 44.
      header.headerBytes = at + 8;
      header.dataBytes = size == kUnknownSize ? std::nullopt : std::optional<uint64_t>(size);
      return HeaderStatus::kComplete;
    }
    // A chunk at 12 with 5 bytes of body ends at 25, so the next starts at 26.
    const size_t next = at + 8 + size + (size & 1);  // chunks are padded to an even length
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      // Unlike a skipped chunk, the format's body must have arrived whole before it is read.
      if (prefix.size() < at + 8 + size) return refuseOrWait(at + 8 + size);
      layout = ReadFormat(chunk + 8, size);
      if (!layout) return HeaderStatus::kRefused;
    }
    if (next > kMaxWaveHeaderBytes) return HeaderStatus::kRefused;
    // This may lie past the end of the prefix; the check at the top of the loop then asks for
    // more.
    at = next;
  }
}

}  // namespace sorvel

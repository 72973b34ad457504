// SPDX-License-Identifier: MIT
#pragma once
// The sample layouts the player plays: interleaved little-endian PCM of one or two channels at
// 8000..384000 Hz, as this program's WAV files hold them.

#include <cstddef>
#include <cstdint>

namespace sorvel {

enum class PcmCoding {
  kUnsigned8,  // 0..255, rest at 128
  kSigned16,
  kSigned24,  // three bytes
  kSigned32,
  kFloat32,  // IEEE binary32, full scale at +-1
};

struct PcmLayout {
  uint32_t rate = 0;  // frames per second
  int channels = 0;
  PcmCoding coding = PcmCoding::kSigned16;

  friend bool operator==(const PcmLayout&, const PcmLayout&) = default;
};

inline constexpr uint32_t kMinPcmRate = 8000;
inline constexpr uint32_t kMaxPcmRate = 384000;

// Bytes one sample takes: 1, 2, 3, 4 or 4.
constexpr size_t SampleBytes(PcmCoding coding) {
  switch (coding) {
    case PcmCoding::kUnsigned8:
      return 1;
    case PcmCoding::kSigned16:
      return 2;
    case PcmCoding::kSigned24:
      return 3;
    case PcmCoding::kSigned32:
    case PcmCoding::kFloat32:
      return 4;
  }
  return 0;
}

constexpr size_t FrameBytes(const PcmLayout& layout) {
  return SampleBytes(layout.coding) * static_cast<size_t>(layout.channels);
}

}  // namespace sorvel

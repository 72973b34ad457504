// SPDX-License-Identifier: MIT
#pragma once
// How a stream of samples is laid out: its rate, channels, sample encoding and length. The one
// description of a sample's encoding that the renderer, the WAV headers and the player share.

#include <cstddef>
#include <cstdint>

namespace sorvel {

// How a sample is stored, little-endian.
enum class SampleEncoding {
  kUnsigned8,  // the window's 8-bit rule: (F + 1) x 127 A, 0..254; rest at 128
  kSigned16,   // round(F x (32767 A))
  kSigned24,   // round(F x (8388607 A)), three bytes
  kSigned32,   // round(F x (2147483647 A))
  kFloat32,    // F x A rounded once to binary32, full scale at +-1
};

// Bytes one sample of an encoding takes: 1, 2, 3, 4 or 4.
constexpr int BytesPerSample(SampleEncoding encoding) {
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

// The rates a stream may have, in frames per second.
inline constexpr int32_t kMinStreamRate = 8000;
inline constexpr int32_t kMaxStreamRate = 384000;
// The most channels a stream may have.
inline constexpr int kMaxChannels = 8;

struct StreamFormat {
  int32_t rate = 48000;  // frames per second, kMinStreamRate..kMaxStreamRate
  int channels = 1;      // 1..kMaxChannels
  SampleEncoding encoding = SampleEncoding::kSigned16;
  int64_t frames = 0;  // frames in the whole stream; -1 where a stream's length is not known
  // The speakers the channels feed, as a WAVE_FORMAT_EXTENSIBLE channel mask (ChannelLayout.h);
  // kStandardMask for the standard layout of the channel count.
  uint32_t channelMask = 0;

  friend bool operator==(const StreamFormat&, const StreamFormat&) = default;
};

// Bytes one frame of `format` takes: channels x bytes per sample.
constexpr size_t FrameBytes(const StreamFormat& format) {
  return static_cast<size_t>(format.channels * BytesPerSample(format.encoding));
}

}  // namespace sorvel

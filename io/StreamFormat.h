// SPDX-License-Identifier: MIT
#pragma once
// How a stream of samples is laid out: its rate, channels, sample encoding and length.

#include <cstdint>

namespace sorvel {

// How a sample is stored.
enum class SampleEncoding {
  kUnsigned8,  // the window's 8-bit rule: (F + 1) x 127 A, 0..254
  kSigned16,   // round(F x (32767 A))
  kSigned24,   // round(F x (8388607 A)), three bytes little-endian
  kSigned32,   // round(F x (2147483647 A))
  kFloat32,    // F x A rounded once to binary32
};

// Bytes one sample of an encoding takes: 1, 2, 3, 4 or 4.
int BytesPerSample(SampleEncoding encoding);

struct StreamFormat {
  int32_t rate = 48000;  // frames per second, 8000..384000
  int channels = 1;      // 1 or 2
  SampleEncoding encoding = SampleEncoding::kSigned16;
  int64_t frames = 0;  // frames in the whole stream
};

}  // namespace sorvel

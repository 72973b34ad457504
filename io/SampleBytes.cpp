// SPDX-License-Identifier: MIT
#include "io/SampleBytes.h"

#include <bit>
#include <cstddef>
#include <cstring>

namespace sorvel {
namespace {

// 24-bit frames on a little-endian machine: each frame's bytes in one store of a whole word,
// which runs past the frame into the next one's first bytes before that frame overwrites them; the
// last frame is stored by its own bytes, so nothing past the output is touched. Stored a byte at a
// time, 24-bit samples cost more to pack than a sweep's samples cost to compute.
void Pack24LittleEndian(const int32_t* left, const int32_t* right, int channels, int32_t n,
                        uint8_t* out) {
  if (n <= 0) return;
  constexpr uint32_t kLow24 = 0xFFFFFF;
  if (channels == 1) {
    const auto word = [&](int32_t j) { return static_cast<uint32_t>(left[j]); };
    for (int32_t j = 0; j + 1 < n; ++j) {
      const uint32_t v = word(j);
      std::memcpy(out + 3 * static_cast<size_t>(j), &v, 4);
    }
    const uint32_t last = word(n - 1);
    std::memcpy(out + 3 * static_cast<size_t>(n - 1), &last, 3);
    return;
  }
  const auto word = [&](int32_t j) {
    return (static_cast<uint32_t>(left[j]) & kLow24) |
           uint64_t{static_cast<uint32_t>(right[j]) & kLow24} << 24;
  };
  for (int32_t j = 0; j + 1 < n; ++j) {
    const uint64_t v = word(j);
    std::memcpy(out + 6 * static_cast<size_t>(j), &v, 8);
  }
  const uint64_t last = word(n - 1);
  std::memcpy(out + 6 * static_cast<size_t>(n - 1), &last, 6);
}

// The little-endian low kBytes bytes of each sample, channels interleaved.
template <int kBytes>
void Pack(const int32_t* left, const int32_t* right, int channels, int32_t n, uint8_t* out) {
  if constexpr (kBytes == 3 && std::endian::native == std::endian::little) {
    return Pack24LittleEndian(left, right, channels, n, out);
  }
  if (channels == 1) {
    for (int32_t j = 0; j < n; ++j) {
      const uint32_t v = static_cast<uint32_t>(left[j]);
      for (int b = 0; b < kBytes; ++b) out[kBytes * j + b] = static_cast<uint8_t>(v >> (8 * b));
    }
    return;
  }
  for (int32_t j = 0; j < n; ++j) {
    const uint32_t l = static_cast<uint32_t>(left[j]), r = static_cast<uint32_t>(right[j]);
    for (int b = 0; b < kBytes; ++b) {
      out[2 * kBytes * j + b] = static_cast<uint8_t>(l >> (8 * b));
      out[2 * kBytes * j + kBytes + b] = static_cast<uint8_t>(r >> (8 * b));
    }
  }
}

// More than two channels: each channel's samples stored across the frames in turn, a frame's
// stride apart.
template <int kBytes>
void PackMany(const int32_t* const* planes, int channels, int32_t n, uint8_t* out) {
  const size_t stride = static_cast<size_t>(channels) * kBytes;
  for (int c = 0; c < channels; ++c) {
    const int32_t* samples = planes[c];
    uint8_t* to = out + static_cast<size_t>(c) * kBytes;
    for (int32_t j = 0; j < n; ++j, to += stride) {
      const uint32_t v = static_cast<uint32_t>(samples[j]);
      for (int b = 0; b < kBytes; ++b) to[b] = static_cast<uint8_t>(v >> (8 * b));
    }
  }
}

}  // namespace

void PackPlanes(int bytesPerSample, const int32_t* const* planes, int channels, int32_t n,
                uint8_t* out) {
  if (channels <= 2) {
    return PackSamples(bytesPerSample, planes[0], planes[channels - 1], channels, n, out);
  }
  switch (bytesPerSample) {
    case 1:
      return PackMany<1>(planes, channels, n, out);
    case 2:
      return PackMany<2>(planes, channels, n, out);
    case 3:
      return PackMany<3>(planes, channels, n, out);
    default:
      return PackMany<4>(planes, channels, n, out);
  }
}

void PackSamples(int bytesPerSample, const int32_t* left, const int32_t* right, int channels,
                 int32_t n, uint8_t* out) {
  switch (bytesPerSample) {
    case 1:
      return Pack<1>(left, right, channels, n, out);
    case 2:
      return Pack<2>(left, right, channels, n, out);
    case 3:
      return Pack<3>(left, right, channels, n, out);
    default:
      return Pack<4>(left, right, channels, n, out);
  }
}

}  // namespace sorvel

// SPDX-License-Identifier: MIT
#pragma once
// Samples as the bytes of a WAV file's data: each sample's low bytes, little-endian, the channels
// of a frame side by side. The window's images (8- and 16-bit) and the test signals (every
// encoding of StreamFormat.h, a float as its bits) are stored by this one packer.

#include <cstdint>

namespace sorvel {

// Stores frames 0 .. n - 1 (n >= 0) of `channels` (1 or 2) channels into out: the low
// `bytesPerSample` (1 to 4) bytes of each sample, left then right. out holds
// n x channels x bytesPerSample bytes, and nothing past them is written; right is unread for mono.
void PackSamples(int bytesPerSample, const int32_t* left, const int32_t* right, int channels,
                 int32_t n, uint8_t* out);

// The same for `channels` (1..8) channels whose samples are planes[0 .. channels - 1]: out holds
// n x channels x bytesPerSample bytes, frame by frame, each frame's channels in order.
void PackPlanes(int bytesPerSample, const int32_t* const* planes, int channels, int32_t n,
                uint8_t* out);

}  // namespace sorvel

// SPDX-License-Identifier: MIT
#pragma once
// Ending a sound without a click: the samples the server still holds are written again from a
// point just ahead of what it is playing, as a short fade to silence followed by silence, so that
// the stream can be closed once the fade has been heard.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "io/StreamFormat.h"

namespace sorvel {

// The last bytes handed to the server, by their place in the stream (byte 0 is the stream's
// first), so that the part the server has not yet played can be written again faded.
class WrittenHistory {
 public:
  // Keeps the last `capacity` bytes (0 keeps nothing).
  explicit WrittenHistory(size_t capacity = 0) : ring_(capacity) {}

  // Appends the stream's next bytes.
  void Append(std::span<const uint8_t> bytes);
  // Bytes appended so far: the stream's write position.
  uint64_t End() const { return end_; }
  // Copies the bytes at stream positions [from, from + out.size()) into out; false when some of
  // them are no longer (or not yet) kept.
  bool Copy(uint64_t from, std::span<uint8_t> out) const;

 private:
  std::vector<uint8_t> ring_;
  uint64_t end_ = 0;
};

// Turns `bytes`, whole frames of `format` (any encoding), into a raised-cosine fade from full
// level to silence over its first `fadeFrames` frames, followed by silence (0, or 128 for unsigned
// 8-bit).
void FadeToSilence(std::span<uint8_t> bytes, const StreamFormat& format, size_t fadeFrames);

}  // namespace sorvel

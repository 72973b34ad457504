// SPDX-License-Identifier: MIT
#include "audio/pulse/FadeOut.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace sorvel {
namespace {

// Reads a little-endian signed integer. The shift up puts the sample's sign bit at bit 63 and the
// shift back copies it down: three bytes FF FF FF give -1, not 16777215.
int64_t ReadInteger(const uint8_t* p, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= uint64_t{p[i]} << (8 * i);
  const int shift = 64 - 8 * bytes;
  return static_cast<int64_t>(value << shift) >> shift;  // sign-extended
}

// Stores the low bytes, lowest first. A gain of at most 1 cannot enlarge a sample, so the value
// still fits its width.
void WriteInteger(uint8_t* p, int bytes, int64_t value) {
  for (int i = 0; i < bytes; ++i)
    p[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
}

// One sample scaled by `gain` (0..1), in place.
void Scale(uint8_t* p, SampleEncoding encoding, double gain) {
  switch (encoding) {
    case SampleEncoding::kUnsigned8:
      *p = static_cast<uint8_t>(128 + std::lround((*p - 128) * gain));
      return;
    case SampleEncoding::kFloat32: {
      float value = 0;
      std::memcpy(&value, p, sizeof value);
      value = static_cast<float>(value * gain);
      std::memcpy(p, &value, sizeof value);
      return;
    }
    default: {
      const int bytes = BytesPerSample(encoding);
      const auto scaled = std::llround(static_cast<double>(ReadInteger(p, bytes)) * gain);
      WriteInteger(p, bytes, scaled);
      return;
    }
  }
}

}  // namespace

// Stream position p is kept at ring index p % capacity, the rule Copy relies on to find it again.
void WrittenHistory::Append(std::span<const uint8_t> bytes) {
  const size_t capacity = ring_.size();
  if (capacity > 0) {
    // Only the last `capacity` bytes can stay.
    const std::span<const uint8_t> kept = bytes.last(std::min(bytes.size(), capacity));
    // Index of the first kept byte. With capacity 8, end_ at 6 and 4 new bytes, copying starts at
    // 6, puts two bytes there and wraps to 0 for the other two.
    size_t at = static_cast<size_t>((end_ + bytes.size() - kept.size()) % capacity);
    size_t done = 0;
    while (done < kept.size()) {
      const size_t n = std::min(kept.size() - done, capacity - at);
      std::memcpy(ring_.data() + at, kept.data() + done, n);
      done += n;
      at = 0;
    }
  }
  // Counts skipped bytes as well, so End() stays the true write position even with capacity 0.
  end_ += bytes.size();
}

bool WrittenHistory::Copy(uint64_t from, std::span<uint8_t> out) const {
  // Answered before the modulo below, which would divide by zero for an empty range at the end of
  // a history with no capacity.
  if (out.empty()) return from <= end_;
  const size_t capacity = ring_.size();
  // The first test also ensures from is below end_, so the unsigned subtraction cannot wrap. With
  // capacity 8 and end_ at 20, the oldest position still held is 12.
  if (from + out.size() > end_ || end_ - from > capacity) return false;
  size_t at = static_cast<size_t>(from % capacity);
  size_t done = 0;
  while (done < out.size()) {
    const size_t n = std::min(out.size() - done, capacity - at);
    std::memcpy(out.data() + done, ring_.data() + at, n);
    done += n;
    at = 0;
  }
  return true;
}

void FadeToSilence(std::span<uint8_t> bytes, const StreamFormat& format, size_t fadeFrames) {
  const size_t sampleBytes = static_cast<size_t>(BytesPerSample(format.encoding));
  const size_t frameBytes = FrameBytes(format);
  const size_t frames = bytes.size() / frameBytes;
  // A buffer shorter than the fade gets a fade squeezed to its length rather than one cut off
  // while still audible.
  const size_t faded = std::min(frames, fadeFrames);
  // For three faded frames the gains are about 0.85, 0.5 and 0.15; full level and zero themselves
  // are left to the frames on either side.
  for (size_t f = 0; f < faded; ++f) {
    // Half a raised cosine from 1 down to the last step before 0.
    const double gain = 0.5 * (1 + std::cos(std::numbers::pi * static_cast<double>(f + 1) /
                                            static_cast<double>(faded + 1)));
    // Every channel of a frame gets the same gain, which keeps the balance between them.
    for (size_t c = 0; c < frameBytes; c += sampleBytes) {
      Scale(bytes.data() + f * frameBytes + c, format.encoding, gain);
    }
  }
  // Zero bytes mean silence for signed integers and floats alike.
  const uint8_t rest = format.encoding == SampleEncoding::kUnsigned8 ? 128 : 0;
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(faded * frameBytes), bytes.end(), rest);
}

}  // namespace sorvel

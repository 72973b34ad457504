// SPDX-License-Identifier: MIT
#include "audio/pulse/StreamFeed.h"

#include <algorithm>
#include <cstring>

namespace sorvel {

// Holds input bytes in a circular buffer: Push copies them in behind the held ones, and Read takes
// whole frames from the front, widening 8-bit samples on the way. front_ and held_ describe the
// buffer for both sides and carry no lock, so calls must not overlap. Release empties the buffer
// and also closes it.
StreamFeed::StreamFeed(const StreamFormat& input, size_t capacity)
    : input_(input), ring_(std::max(capacity, FrameBytes(input))) {
  input_.frames = -1;  // however long it turns out
}

size_t StreamFeed::Push(std::span<const uint8_t> bytes) {
  // After Release the buffer has size 0, and this return keeps the modulo below from dividing by
  // it.
  if (closed_) return 0;
  const size_t n = std::min(bytes.size(), Room());
  const size_t back = (front_ + held_) % ring_.size();
  // With 8 bytes, front_ 6 and held_ 1, a push of 3 puts one byte at index 7 and two at 0.
  const size_t first = std::min(n, ring_.size() - back);
  std::memcpy(ring_.data() + back, bytes.data(), first);
  std::memcpy(ring_.data(), bytes.data() + first, n - first);
  held_ += n;
  return n;
}

void StreamFeed::Close() {
  closed_ = true;
}

StreamFormat StreamFeed::Layout() const {
  StreamFormat output = input_;
  if (output.encoding == SampleEncoding::kUnsigned8) output.encoding = SampleEncoding::kSigned16;
  return output;
}

size_t StreamFeed::ReadyBytes() const {
  // Divides first, so a partial frame counts for nothing: 5 held bytes of 8-bit stereo are 2
  // frames, 8 bytes once widened.
  return held_ / InputFrameBytes() * FrameBytes(Layout());
}

bool StreamFeed::Done() const {
  return closed_ && held_ < InputFrameBytes();
}

size_t StreamFeed::Read(std::span<uint8_t> out) {
  const size_t frames = std::min(out.size() / FrameBytes(Layout()), held_ / InputFrameBytes());
  if (frames == 0) return 0;
  const size_t inputBytes = frames * InputFrameBytes();
  if (input_.encoding != SampleEncoding::kUnsigned8) {
    Take(out.data(), inputBytes);
    return inputBytes;
  }
  for (size_t i = 0; i < inputBytes; ++i) Widen8(ring_[(front_ + i) % ring_.size()], &out[2 * i]);
  // The bytes are already widened into `out`, so this only moves the front past them.
  Take(nullptr, inputBytes);
  return 2 * inputBytes;
}

void StreamFeed::Take(uint8_t* out, size_t n) {
  if (out) {
    const size_t first = std::min(n, ring_.size() - front_);
    std::memcpy(out, ring_.data() + front_, first);
    std::memcpy(out + first, ring_.data(), n - first);
  }
  front_ = (front_ + n) % ring_.size();
  held_ -= n;
}

void StreamFeed::Release() {
  closed_ = true;
  held_ = 0;
  ring_ = {};
  front_ = 0;
}

}  // namespace sorvel

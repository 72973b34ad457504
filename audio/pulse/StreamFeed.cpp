// SPDX-License-Identifier: MIT
#include "audio/pulse/StreamFeed.h"

#include <algorithm>
#include <cstring>

namespace sorvel {

StreamFeed::StreamFeed(const PcmLayout& input, size_t capacity)
    : input_(input), ring_(std::max(capacity, FrameBytes(input))) {}

size_t StreamFeed::Push(std::span<const uint8_t> bytes) {
  if (closed_) return 0;
  const size_t n = std::min(bytes.size(), Room());
  const size_t back = (front_ + held_) % ring_.size();
  const size_t first = std::min(n, ring_.size() - back);
  std::memcpy(ring_.data() + back, bytes.data(), first);
  std::memcpy(ring_.data(), bytes.data() + first, n - first);
  held_ += n;
  return n;
}

void StreamFeed::Close() {
  closed_ = true;
}

PcmLayout StreamFeed::Layout() const {
  PcmLayout output = input_;
  if (output.coding == PcmCoding::kUnsigned8) output.coding = PcmCoding::kSigned16;
  return output;
}

size_t StreamFeed::ReadyBytes() const {
  return held_ / InputFrameBytes() * FrameBytes(Layout());
}

bool StreamFeed::Done() const {
  return closed_ && held_ < InputFrameBytes();
}

size_t StreamFeed::Read(std::span<uint8_t> out) {
  const size_t frames = std::min(out.size() / FrameBytes(Layout()), held_ / InputFrameBytes());
  if (frames == 0) return 0;
  const size_t inputBytes = frames * InputFrameBytes();
  if (input_.coding != PcmCoding::kUnsigned8) {
    Take(out.data(), inputBytes);
    return inputBytes;
  }
  for (size_t i = 0; i < inputBytes; ++i) {
    const uint8_t b = ring_[(front_ + i) % ring_.size()];
    const auto widened = static_cast<uint16_t>((b - 128) * 256);
    out[2 * i] = static_cast<uint8_t>(widened);
    out[2 * i + 1] = static_cast<uint8_t>(widened >> 8);
  }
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

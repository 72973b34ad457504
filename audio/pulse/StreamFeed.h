// SPDX-License-Identifier: MIT
#pragma once
// The samples of a sound that arrive while it plays (a WAV stream read from a pipe), held in a
// buffer of fixed size between whoever hands them over and the server, so that a stream of any
// length plays in bounded memory.
//
// Every format goes to the server as it comes, but 8-bit, which is widened losslessly to 16-bit
// (Widen8).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "audio/pulse/SampleSource.h"
#include "io/StreamFormat.h"

namespace sorvel {

class StreamFeed : public SampleSource {
 public:
  // Holds up to `capacity` bytes of `input` at a time (at least one frame).
  StreamFeed(const StreamFormat& input, size_t capacity);

  // Takes the front of `bytes`, as much as there is room for, frames cut anywhere; returns the
  // number taken.
  size_t Push(std::span<const uint8_t> bytes);
  // No more bytes will come. A piece of a frame left at the end is never played.
  void Close();
  bool Closed() const { return closed_; }
  // Bytes of input that Push would take now.
  size_t Room() const { return ring_.size() - held_; }

  StreamFormat Layout() const override;
  size_t Read(std::span<uint8_t> out) override;
  size_t ReadyBytes() const override;
  bool Done() const override;
  void Release() override;

 private:
  size_t InputFrameBytes() const { return FrameBytes(input_); }
  // Copies `n` held bytes from the front of the buffer to `out` and lets go of them.
  void Take(uint8_t* out, size_t n);

  StreamFormat input_;
  std::vector<uint8_t> ring_;
  size_t front_ = 0;  // index of the oldest held byte
  size_t held_ = 0;
  bool closed_ = false;
};

}  // namespace sorvel

// SPDX-License-Identifier: MIT
#pragma once
// Where the samples of one sound come from, in the layout the server is handed: a whole image, or a
// stream whose bytes arrive while it plays.

#include <cstddef>
#include <cstdint>
#include <span>

#include "io/StreamFormat.h"

namespace sorvel {

class SampleSource {
 public:
  virtual ~SampleSource() = default;

  // The format of the bytes Read hands out; its length in frames, or -1 while it is not known.
  virtual StreamFormat Layout() const = 0;
  // Fills the front of `out` with the next bytes, whole frames only, as many as there are now;
  // returns the number written.
  virtual size_t Read(std::span<uint8_t> out) = 0;
  // Bytes Read could hand out now.
  virtual size_t ReadyBytes() const = 0;
  // Everything has been read and nothing more will come.
  virtual bool Done() const = 0;
  // Lets go of everything at once; nothing more is read.
  virtual void Release() = 0;
};

// An unsigned 8-bit sample widened losslessly to signed 16-bit little-endian, (b - 128) << 8, into
// out[0..1]. 8-bit sounds go to the server widened: a server that pads an unsigned stream with zero
// bytes would otherwise play full-scale negative before the first sample.
inline void Widen8(uint8_t sample, uint8_t* out) {
  const auto widened = static_cast<uint16_t>((sample - 128) * 256);
  out[0] = static_cast<uint8_t>(widened);
  out[1] = static_cast<uint8_t>(widened >> 8);
}

}  // namespace sorvel

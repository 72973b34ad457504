// SPDX-License-Identifier: MIT
#pragma once
// Where the samples of one sound come from, in the layout the server is handed: a whole image, or a
// stream whose bytes arrive while it plays.

#include <cstddef>
#include <cstdint>
#include <span>

#include "audio/pulse/PcmLayout.h"

namespace sorvel {

class SampleSource {
 public:
  virtual ~SampleSource() = default;

  // The layout of the bytes Read hands out.
  virtual PcmLayout Layout() const = 0;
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

}  // namespace sorvel

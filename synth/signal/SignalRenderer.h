// SPDX-License-Identifier: MIT
#pragma once
// Renders a SignalSpec block by block into the bytes of a WAV file's data, so that a file of any
// length is written with bounded memory. Blocks use every core.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "SignalSpec.h"

namespace sorvel {

// The bytes of the WAV header for `format`, followed directly by the data: the 44-byte PCM header
// for 8- and 16-bit, WAVE_FORMAT_EXTENSIBLE otherwise. Empty when the file would pass 4 GiB.
std::vector<uint8_t> WaveHeader(const StreamFormat& format);

// Bytes of data a stream of this format has, frames x channels x bytes per sample.
uint64_t DataBytes(const StreamFormat& format);

class SignalRenderer {
 public:
  explicit SignalRenderer(const SignalSpec& spec);
  ~SignalRenderer();
  SignalRenderer(const SignalRenderer&) = delete;
  SignalRenderer& operator=(const SignalRenderer&) = delete;

  // Renders the next `frames` frames (no more than remain) into out, which holds at least
  // frames x frame size bytes. Blocks come in order, from frame 0.
  void Next(int64_t frames, std::span<uint8_t> out);

  int64_t FramesDone() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Every data byte of a spec, built one frame and one sample at a time by the reference arithmetic:
// the judge of SignalRenderer in tests. Slow; for short streams.
std::vector<uint8_t> RenderSignalReference(const SignalSpec& spec);

}  // namespace sorvel

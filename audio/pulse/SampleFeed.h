// SPDX-License-Identifier: MIT
#pragma once
// The sample frames of one image as the sound server takes them: signed 16-bit little-endian at the
// image's own rate and channel count, read out front to back in pieces of any size.
//
// 8-bit images are widened losslessly (Widen8) rather than handed over as unsigned 8-bit.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "audio/pulse/SampleSource.h"
#include "io/WaveImage.h"

namespace sorvel {

class SampleFeed : public SampleSource {
 public:
  static constexpr size_t kOutputSampleBytes = 2;

  // Holds `image` until its last frame has been read out or Release is called.
  explicit SampleFeed(std::shared_ptr<const WaveImage> image);

  // Fills the front of `out` with the next bytes of 16-bit samples, whole frames only; returns the
  // number of bytes written (0 once everything has been read or the image has been let go).
  size_t Read(std::span<uint8_t> out) override;

  // Bytes of 16-bit samples not yet read.
  size_t RemainingBytes() const { return totalBytes_ - position_; }
  size_t ReadyBytes() const override { return RemainingBytes(); }
  bool Done() const override { return RemainingBytes() == 0; }

  // Lets go of the image at once; nothing more is read.
  void Release() override;

  // Whether the feed still holds its image.
  bool HoldsImage() const { return image_ != nullptr; }

  const WaveFormat& Format() const { return format_; }
  StreamFormat Layout() const override;
  size_t FrameBytes() const { return size_t{format_.channels} * kOutputSampleBytes; }
  // The length of the whole sound in microseconds.
  uint64_t DurationUsec() const;

 private:
  std::shared_ptr<const WaveImage> image_;
  WaveFormat format_;
  size_t totalBytes_ = 0;  // of 16-bit samples
  size_t position_ = 0;    // into those bytes
};

}  // namespace sorvel

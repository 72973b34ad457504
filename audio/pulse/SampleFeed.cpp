// SPDX-License-Identifier: MIT
#include "audio/pulse/SampleFeed.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace sorvel {

// `image` must not be null. format_ is read from image_, not from the moved-from parameter, which
// relies on image_ being declared first.
SampleFeed::SampleFeed(std::shared_ptr<const WaveImage> image)
    : image_(std::move(image)), format_(image_->format()) {
  const size_t samples = (image_->size() - WaveImage::kHeaderSize) / format_.bytesPerSample;
  // Dividing first drops a trailing partial frame: 1001 samples of 8-bit stereo make 500 frames,
  // or 2000 output bytes.
  totalBytes_ = samples / format_.channels * FrameBytes();
}

size_t SampleFeed::Read(std::span<uint8_t> out) {
  if (!image_) return 0;
  const size_t frameBytes = FrameBytes();
  const size_t bytes = std::min(out.size() / frameBytes * frameBytes, RemainingBytes());
  const uint8_t* samples = image_->data() + WaveImage::kHeaderSize;
  if (format_.bytesPerSample == 2) {
    std::memcpy(out.data(), samples + position_, bytes);
  } else {
    // position_ counts 16-bit output bytes, so an 8-bit image is read at half of it: position 400
    // is source byte 200.
    const uint8_t* source = samples + position_ / kOutputSampleBytes;
    for (size_t i = 0; i < bytes / kOutputSampleBytes; ++i) Widen8(source[i], &out[2 * i]);
  }
  position_ += bytes;
  if (Done()) Release();
  return bytes;
}

// Moving the position to the end makes Done true and ReadyBytes 0, while totalBytes_ stays, so
// Layout and DurationUsec still answer.
void SampleFeed::Release() {
  image_.reset();
  position_ = totalBytes_;
}

StreamFormat SampleFeed::Layout() const {
  return {format_.sampleRate, format_.channels, SampleEncoding::kSigned16,
          static_cast<int64_t>(totalBytes_ / FrameBytes())};
}

uint64_t SampleFeed::DurationUsec() const {
  const uint64_t frames = totalBytes_ / FrameBytes();
  return frames * 1000000 / static_cast<uint64_t>(format_.sampleRate);
}

}  // namespace sorvel

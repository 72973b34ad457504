/*
 * Turns one shared image into a stream of whole output frames, pulled by reads. The constructor
 * settles once whether frames are copied as they are or converted, and how many output frames the
 * image yields. Each read then takes what is left of those, fills the rest with silence and
 * advances nextFrame_, the one position that both paths and the end test share. The image is
 * dropped as soon as that position reaches the end, so code that touches image_ must first know
 * that image frames remain.
 */
#include "ImageReader.h"

#include <algorithm>
#include <cstring>

#include "OutputFormat.h"

namespace sorvel {
namespace {

void WriteSample(char* out, QAudioFormat::SampleFormat format, int64_t value) {
  const auto full = static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
  switch (format) {
    case QAudioFormat::UInt8: {
      // Unsigned 8-bit samples are centred on 128: a value of 0 becomes 128 and INT32_MIN becomes
      // 0. Silence therefore has to be written through this function, not as zero bytes.
      const auto sample = static_cast<uint8_t>((full >> 24) + 128);
      std::memcpy(out, &sample, sizeof sample);
      break;
    }
    case QAudioFormat::Int16: {
      const auto sample = static_cast<int16_t>(full >> 16);
      std::memcpy(out, &sample, sizeof sample);
      break;
    }
    case QAudioFormat::Int32:
      std::memcpy(out, &full, sizeof full);
      break;
    case QAudioFormat::Float: {
      const float sample = static_cast<float>(full) / 2147483648.0f;
      std::memcpy(out, &sample, sizeof sample);
      break;
    }
    default:
      break;
  }
}

}  // namespace

ImageReader::ImageReader(std::shared_ptr<const WaveImage> image, const QAudioFormat& output,
                         QObject* parent)
    : QIODevice(parent), image_(std::move(image)), source_(image_->format()), output_(output) {
  converting_ = output != ImageAudioFormat(source_);
  // Rounded down: 1000 frames at 44100 Hz give 1088 at 48000 Hz, not 1088.4. This keeps the source
  // index of the last output frame below sampleCount.
  outputFrames_ = qint64{source_.sampleCount} * output.sampleRate() / source_.sampleRate;
  // Unbuffered, since QIODevice would otherwise read ahead and move nextFrame_ past what the
  // caller has taken.
  open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void ImageReader::Release() {
  image_.reset();
  released_ = true;
}

qint64 ImageReader::bytesAvailable() const {
  // The rest of the image and, after it, any amount of silence: one second is offered at a time.
  const qint64 frames = std::max<qint64>(outputFrames_ - nextFrame_, 0) + output_.sampleRate();
  return output_.bytesForFrames(static_cast<qint32>(frames)) + QIODevice::bytesAvailable();
}

qint64 ImageReader::readData(char* data, qint64 maxSize) {
  if (released_) return 0;
  const qint64 frames = maxSize / output_.bytesPerFrame();
  // Past the image's end the difference is negative and becomes 0, so neither read path runs once
  // the image is gone.
  const qint64 imageFrames = std::clamp<qint64>(outputFrames_ - nextFrame_, 0, frames);
  if (imageFrames > 0) {
    if (converting_) {
      ReadConverted(data, imageFrames);
    } else {
      ReadDirect(data, imageFrames);
    }
  }
  FillSilence(data + output_.bytesForFrames(static_cast<qint32>(imageFrames)),
              frames - imageFrames);
  // Silent frames count too.
  nextFrame_ += frames;
  // The last frame is out: the sink has its own copy now, so the image may go.
  if (ImageReadOut()) image_.reset();
  return output_.bytesForFrames(static_cast<qint32>(frames));
}

qint64 ImageReader::writeData(const char*, qint64) {
  return -1;
}

void ImageReader::ReadDirect(char* data, qint64 frames) {
  const qint64 frameSize = source_.FrameSize();
  // Output and source frame numbers are the same here, because this path runs only when the two
  // formats are equal.
  std::memcpy(data, image_->data() + WaveImage::kHeaderSize + nextFrame_ * frameSize,
              static_cast<size_t>(frames * frameSize));
}

void ImageReader::FillSilence(char* data, qint64 frames) {
  const qint64 samples = frames * output_.channelCount();
  for (qint64 i = 0; i < samples; ++i) {
    WriteSample(data + i * output_.bytesPerSample(), output_.sampleFormat(), 0);
  }
}

void ImageReader::ReadConverted(char* data, qint64 frames) {
  const int channels = output_.channelCount();
  const int sampleSize = output_.bytesPerSample();
  const int64_t inRate = source_.sampleRate;
  const int64_t outRate = output_.sampleRate();
  for (qint64 k = 0; k < frames; ++k) {
    // Exact rational position in the source: frame `index` plus `remainder / outRate`.
    const int64_t position = (nextFrame_ + k) * inRate;
    // From 44100 to 48000 Hz, output frame 1 lies at 44100 / 48000 of the way from source frame 0
    // to 1; frame 160 falls exactly on source frame 147. Working from the absolute frame number
    // keeps rounding errors from building up across reads.
    const qint64 index = position / outRate;
    const int64_t remainder = position % outRate;
    // The last source frame has no successor to blend with, so its value is held.
    const bool between = remainder != 0 && index + 1 < source_.sampleCount;
    for (int c = 0; c < channels; ++c) {
      int64_t value = SourceSample(index, c);
      if (between) value += (SourceSample(index + 1, c) - value) * remainder / outRate;
      WriteSample(data + (k * channels + c) * sampleSize, output_.sampleFormat(), value);
    }
  }
}

int64_t ImageReader::SourceSample(qint64 frame, int channel) const {
  const uint8_t* samples = image_->data() + WaveImage::kHeaderSize + frame * source_.FrameSize();
  const auto sampleAt = [&](int c) -> int64_t {
    // An 8-bit sample of 200 becomes 72 << 24, on the same scale as a 16-bit sample shifted by 16.
    if (source_.bytesPerSample == 1) return (int64_t{samples[c]} - 128) << 24;
    int16_t value;
    std::memcpy(&value, samples + 2 * c, sizeof value);
    return int64_t{value} << 16;
  };
  // Front left and right carry the tone; further channels of a surround device stay silent.
  if (output_.channelCount() == 1 && source_.channels == 2) return (sampleAt(0) + sampleAt(1)) / 2;
  if (channel >= 2) return 0;
  return sampleAt(source_.channels == 1 ? 0 : channel);
}

}  // namespace sorvel

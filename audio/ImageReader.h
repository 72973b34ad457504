#pragma once
// The sample frames of one image as a read-only stream for the sound device, straight from the
// image's memory or converted on the fly to a format the device takes.

#include <QAudioFormat>
#include <QIODevice>

#include <cstdint>
#include <memory>

#include "WaveImage.h"

namespace sorvel {

class ImageReader : public QIODevice {
  Q_OBJECT

 public:
  // Opens for reading the frames of `image` in `output`'s format. The reader keeps the image alive
  // until it has been read to the end or released.
  ImageReader(std::shared_ptr<const WaveImage> image, const QAudioFormat& output,
              QObject* parent = nullptr);

  // Lets go of the image at once; every later read finds the end of the data.
  void Release();

  // Whether the reader still holds its image.
  bool HoldsImage() const { return image_ != nullptr; }

  // Length of the sound in microseconds, in the output format.
  qint64 DurationUSecs() const { return output_.durationForFrames(outputFrames_); }

  bool isSequential() const override { return true; }
  bool atEnd() const override;
  qint64 bytesAvailable() const override;

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char* data, qint64 maxSize) override;

 private:
  // The next frames, already in the output format, straight from the image.
  qint64 ReadDirect(char* data, qint64 frames);
  // The next frames converted: rate by linear interpolation, channels mapped, samples rescaled.
  qint64 ReadConverted(char* data, qint64 frames);
  // Source sample at `frame` for output channel `channel`, scaled to the full 32-bit range.
  int64_t SourceSample(qint64 frame, int channel) const;

  std::shared_ptr<const WaveImage> image_;
  WaveFormat source_;
  QAudioFormat output_;
  bool converting_ = false;
  qint64 outputFrames_ = 0;
  qint64 nextFrame_ = 0;
};

}  // namespace sorvel

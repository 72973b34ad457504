#pragma once
// The sample frames of one image as a read-only stream for the sound device, straight from the
// image's memory or converted on the fly to a format the device takes, followed by silence.
//
// The silence is what lets a sound end cleanly: the stream never runs dry, so the server never
// reports an underrun at the end (which the Qt 6.4 PulseAudio sink answers with a drain whose
// completion may call into a sink already deleted), and the player can stop it once the playback
// clock has passed the last frame of the image.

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
  // until its last frame has been read or the reader is released.
  ImageReader(std::shared_ptr<const WaveImage> image, const QAudioFormat& output,
              QObject* parent = nullptr);

  // Lets go of the image at once; every later read returns nothing.
  void Release();

  // Whether every frame of the image has been read; only silence follows.
  bool ImageReadOut() const { return nextFrame_ >= outputFrames_; }

  // Length of the image's sound in microseconds.
  qint64 DurationUSecs() const { return output_.durationForFrames(outputFrames_); }

  bool isSequential() const override { return true; }
  // Until released there is always more to read.
  bool atEnd() const override { return released_; }
  qint64 bytesAvailable() const override;

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char* data, qint64 maxSize) override;

 private:
  // The next frames, already in the output format, straight from the image.
  void ReadDirect(char* data, qint64 frames);
  void FillSilence(char* data, qint64 frames);
  // The next frames converted: rate by linear interpolation, channels mapped, samples rescaled.
  // Frames past the image's end are silent.
  void ReadConverted(char* data, qint64 frames);
  // Source sample at `frame` for output channel `channel`, scaled to the full 32-bit range.
  int64_t SourceSample(qint64 frame, int channel) const;

  std::shared_ptr<const WaveImage> image_;
  WaveFormat source_;
  QAudioFormat output_;
  bool converting_ = false;
  qint64 outputFrames_ = 0;
  qint64 nextFrame_ = 0;
  bool released_ = false;
};

}  // namespace sorvel

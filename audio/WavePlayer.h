#pragma once
// Plays whole images through the desktop's sound server in the background, one at a time.

#include <QAudio>
#include <QObject>
#include <QTimer>

#include <memory>

#include "OutputFormat.h"
#include "WaveImage.h"

class QAudioSink;

namespace sorvel {

class ImageReader;

// Every failure (no output device, a format the device refuses, a server that goes away) leaves
// the player silent; none is reported to the caller of Play.
class WavePlayer : public QObject {
  Q_OBJECT

 public:
  explicit WavePlayer(QObject* parent = nullptr);
  // Plays only in formats that `alsoRequired` accepts as well as the device, converting the rest;
  // stands in for a device that refuses some formats.
  explicit WavePlayer(AcceptsFormat alsoRequired, QObject* parent = nullptr);
  ~WavePlayer() override;

  // Starts `image` from its beginning, replacing any sound in progress, and returns at once. The
  // player shares ownership of the image only while it may still read from it.
  void Play(std::shared_ptr<const WaveImage> image);

  // Ends the sound in progress, if any, at once.
  void Stop();

  // Whether a sound has been started and has neither ended nor been stopped.
  bool IsPlaying() const { return sink_ != nullptr; }

 signals:
  // The sound in progress has been heard to its end.
  void Finished();
  // The sound in progress fell silent before its end because the output failed.
  void Interrupted();

 private:
  void OnStateChanged(QAudio::State state);
  // Called every few milliseconds once the last frame is with the server.
  void CheckHeardToEnd();
  // Stops and lets go of the sink and its reader, without a signal.
  void Silence();

  AcceptsFormat alsoRequired_;
  QAudioSink* sink_ = nullptr;     // owned (child); nullptr when silent
  ImageReader* reader_ = nullptr;  // owned by sink_
  QTimer endWatch_;                // polls the playback clock after the last frame went out
  QTimer deadline_;                // gives up on a sound whose clock has stopped
};

}  // namespace sorvel

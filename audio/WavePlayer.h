#pragma once
// Plays whole images through the desktop's sound server in the background, one at a time.

#include <QAudio>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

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
  // Called every few milliseconds while a sound plays.
  void CheckHeardToEnd();
  // Stops the sink and lets go of the image, without a signal.
  void Silence();
  void DeleteRetiredSinks();

  AcceptsFormat alsoRequired_;
  // Sinks have no QObject parent: a QAudioSink hands its own parent to the backend object it
  // creates and deletes that object itself, so a parent would delete it a second time.
  std::unique_ptr<QAudioSink> sink_;  // nullptr when silent
  ImageReader* reader_ = nullptr;     // a child of sink_
  // Stopped sinks wait here until control is back in the event loop, since the one that ended
  // may be the sender of the signal being handled.
  std::vector<std::unique_ptr<QAudioSink>> retired_;
  QTimer endWatch_;         // polls the playback clock
  QTimer deadline_;         // gives up on a sound whose clock has stopped
  QElapsedTimer lastStop_;  // since the last sink was stopped
};

}  // namespace sorvel

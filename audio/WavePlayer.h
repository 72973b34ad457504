// SPDX-License-Identifier: MIT
#pragma once
// The window's player: the sound-server player, reporting the end of each sound as a signal on the
// thread the player lives on.

#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>

#include "audio/pulse/PulsePlayer.h"
#include "io/WaveImage.h"

namespace sorvel {

// Every failure (no server, a server that goes away or stops answering) leaves the player silent;
// none is reported to the caller of Play. Play and Stop never wait for the server.
class WavePlayer : public QObject {
  Q_OBJECT

 public:
  explicit WavePlayer(QObject* parent = nullptr);
  ~WavePlayer() override;

  // Starts `image` from its beginning, replacing any sound in progress, and returns at once. The
  // player shares ownership of the image only while it may still read from it.
  void Play(std::shared_ptr<const WaveImage> image);

  // Ends the sound in progress, if any, at once.
  void Stop();

  // Whether a sound has been started and has neither been stopped nor signalled its end. Follows
  // the signals rather than the sound thread, so that a sound never stops playing without one.
  bool IsPlaying() const { return awaited_ != 0; }

 signals:
  // The sound in progress has been heard to its end.
  void Finished();
  // The sound in progress fell silent before its end, or never started, because the output failed.
  void Interrupted();

 private:
  void OnEnded(uint64_t ticket, PlayEnding ending);

  // The ticket of the sound whose end is still to be signalled; 0 for none. An end that arrives
  // after its sound was replaced or stopped is dropped.
  uint64_t awaited_ = 0;
  PulsePlayer player_;  // last member: its thread stops before the rest goes
};

}  // namespace sorvel

// SPDX-License-Identifier: MIT
#pragma once
// Plays sounds through the desktop's sound server (PulseAudio, or PipeWire through its PulseAudio
// service), one at a time, without Qt, so that a small player program starts quickly and the window
// and the renderer share one way of playing: whole images (the window), and streams whose bytes
// arrive while they play (the renderer's player program).
//
// All talk with the server happens on the player's own thread, driven by the server's
// asynchronous API: no call returns later because the server is slow, frozen or gone. The server's
// client library stays inside audio/pulse/: this header is all that the rest of the program sees.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "io/StreamFormat.h"
#include "io/WaveImage.h"

namespace sorvel {

// How a sound that Play accepted came to its end.
enum class PlayEnding {
  kHeardToEnd,   // the last frame has been played
  kNotPlayed,    // no server took the sound in time; nothing was heard
  kInterrupted,  // the sound started, then the server failed or stopped answering
};

class PulsePlayer {
 public:
  // Called on the player's thread, once for each sound that Play accepted and that was neither
  // replaced nor stopped, with the ticket Play returned. It must not call back into the player.
  using EndHandler = std::function<void(uint64_t ticket, PlayEnding ending)>;

  // Starts connecting to the server at once, so that the first Play finds it ready.
  explicit PulsePlayer(EndHandler onEnd);
  // Stops any sound and returns without waiting for the server.
  ~PulsePlayer();
  PulsePlayer(const PulsePlayer&) = delete;
  PulsePlayer& operator=(const PulsePlayer&) = delete;

  // Starts `image` from its beginning, replacing any sound in progress, and returns at once.
  // Returns the sound's ticket (never 0), or 0 when it is known at once that nothing will be heard
  // (no image, no server); then the end handler is not called. The player holds the image only
  // until its last frame has been handed to the server, or the sound is stopped or replaced.
  uint64_t Play(std::shared_ptr<const WaveImage> image);

  // Starts a sound whose bytes, interleaved frames of `format` (its length aside), are handed over
  // by Write as they arrive, replacing any sound in progress, and returns at once: the stream is
  // opened at once and plays as soon as bytes have come. Returns its ticket as Play does.
  uint64_t PlayStream(const StreamFormat& format);
  // Hands over the next bytes of stream `ticket`, frames cut anywhere, waiting while the player
  // holds as much as it takes (the server's buffer of a few seconds, and a little more). Returns
  // false once that sound has ended, been stopped or been replaced: nothing more of it is played.
  // Not to be called from the end handler.
  bool Write(uint64_t ticket, std::span<const uint8_t> bytes);
  // No more bytes come for stream `ticket`: it plays to the end of what was written, then its end
  // handler is called.
  void EndStream(uint64_t ticket);

  // Ends the sound in progress, if any, at once; its end handler is not called.
  void Stop();
  // Ends a stream in progress (PlayStream) with a short fade to silence, starting within a few
  // tens of milliseconds of what is being heard, and returns once the fade has been heard and the
  // stream closed (0.4 s at most, whatever the server does); its end handler is not called. Any
  // other sound is stopped at once, as by Stop.
  void FadeOut();

  // Plays the sounds that start from now on on the sink named `sink` (the server's default when
  // empty, as before the first call).
  void SetSink(const std::string& sink);

  // Whether a sound accepted by Play has not yet ended, been stopped or been replaced.
  bool IsPlaying() const;

 private:
  class Engine;  // audio/pulse/detail/PulseEngine.h
  std::unique_ptr<Engine> engine_;
};

}  // namespace sorvel

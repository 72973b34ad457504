// SPDX-License-Identifier: MIT
#pragma once
// Playing an image from the renderer. Playback needs the sound server's client library and a
// thread of its own, so it lives in a separate small program, sorvel-play, started only when
// --play is given: the renderer itself links nothing beyond the synthesis core.

#include "WaveImage.h"

namespace sorvel {

// Exit status when nothing (or not all) could be played: no sound server or device, the output
// failed midway, the player program is missing, or it failed in any other way.
constexpr int kNotPlayed = 3;

// A sorvel-play started ahead of the tone, so that its start and its connection to the sound server
// overlap the build instead of following it.
class PlayerProcess {
 public:
  // Starts the player; a failure to start is reported by Play.
  PlayerProcess();
  // Ends a player that was never handed an image, without a word from it.
  ~PlayerProcess();
  PlayerProcess(const PlayerProcess&) = delete;
  PlayerProcess& operator=(const PlayerProcess&) = delete;

  // Hands `image` to the player and waits until it has been heard to the end. Returns 0, or
  // kNotPlayed after a one-line note on standard error. Call at most once.
  int Play(const WaveImage& image);

 private:
  int pid_ = -1;                   // -1 when the player could not be started or has been waited for
  int input_ = -1;                 // the write end of the player's standard input
  const char* failure_ = nullptr;  // why it could not be started
};

// Starts sorvel-play, hands it `image` and waits until it has been heard to the end.
int PlayThroughPlayer(const WaveImage& image);

}  // namespace sorvel

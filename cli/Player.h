// SPDX-License-Identifier: MIT
#pragma once
// Playing from the renderer. Playback needs the sound server's client library and a thread of its
// own, so it lives in a separate small program, sorvel-play, started only when --play is given: the
// renderer itself links nothing beyond the synthesis core.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "io/WaveImage.h"

namespace sorvel {

// Exit status when nothing (or not all) could be played: no sound server or device, the output
// failed midway, the player program is missing, or it failed in any other way.
constexpr int kNotPlayed = 3;

// A sorvel-play started ahead of the sound, so that its start and its connection to the sound
// server overlap the build instead of following it. It takes one WAV stream, header first, and
// plays it as it arrives: a stream of any length is played without being held whole.
class PlayerProcess {
 public:
  // Starts the player, to play on the sink named `device` (the server's default when empty); a
  // failure to start is reported by Finish (or Play).
  explicit PlayerProcess(const std::string& device = {});
  // Ends a player that was never finished, at once and without a word from it: a sound already
  // started stops.
  ~PlayerProcess();
  PlayerProcess(const PlayerProcess&) = delete;
  PlayerProcess& operator=(const PlayerProcess&) = delete;

  // Hands the next bytes of the WAV stream to the player: the header first (a tone image's 44
  // bytes, or any header of 8/16/24/32-bit PCM or 32-bit float, 1-2 channels, 8000-384000 Hz),
  // then the data, in pieces of any size. The sound starts as soon as the header has arrived. Waits
  // while the player's input is full, so the caller runs at most a few seconds of sound ahead of
  // what is heard. Returns false once the player takes nothing more (it could not be started, or
  // it gave up, e.g. with no sound server); stop writing then, and let Finish say why.
  bool Write(std::span<const uint8_t> bytes);

  // Ends the stream and waits until everything written has been heard to the end. Returns 0, or
  // kNotPlayed after a one-line note on standard error. Call once, after the last Write.
  int Finish();

  // Write(the whole image), then Finish. Call at most once, instead of Write and Finish.
  int Play(const WaveImage& image);

 private:
  int pid_ = -1;                   // -1 when the player could not be started or has been waited for
  int input_ = -1;                 // the write end of the player's standard input
  const char* failure_ = nullptr;  // why it could not be started
  bool finished_ = false;          // Finish has been called
};

// Stops the player now running, if any, with its short fade-out, and waits until it has ended.
// Safe in a signal handler: meant for one that ends the program.
void StopPlayerOnSignal();

// Runs sorvel-play with `args` alone (e.g. "--list-devices"), its output passed through, and
// returns its status as Finish does (0, 2 when it refused, kNotPlayed).
int AskPlayer(const std::vector<std::string>& args);

// Starts sorvel-play, hands it `image` and waits until it has been heard to the end.
int PlayThroughPlayer(const WaveImage& image);

}  // namespace sorvel

#pragma once
// Playing an image from the renderer. Playback needs Qt and the sound server's client library,
// whose loading alone costs more than a whole render, so it lives in a separate program,
// sorvel-play, started only when --play is given.

#include "WaveImage.h"

namespace sorvel {

// Exit status when nothing (or not all) could be played: no sound server or device, the output
// failed midway, or the player program is missing.
constexpr int kNotPlayed = 3;

// Hands `image` to sorvel-play and waits until it has been heard to the end. Returns 0, or
// kNotPlayed after a one-line note on standard error.
int PlayThroughPlayer(const WaveImage& image);

}  // namespace sorvel

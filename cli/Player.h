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

// Hands `image` to sorvel-play and waits until it has been heard to the end. Returns 0, or
// kNotPlayed after a one-line note on standard error.
int PlayThroughPlayer(const WaveImage& image);

}  // namespace sorvel

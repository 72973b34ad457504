// SPDX-License-Identifier: MIT
#pragma once
// What sorvel-render's test-signal mode renders: a stream format and one signal per channel, as
// plain values. Everything here is reproducible byte for byte from these values alone.
//
// The window's images are not built from this: they keep their own path (panel/,
// synth/windowtone/), and a TestSignal that names one of the window's formats renders the same
// bytes as that path.

#include <cstdint>

#include "io/StreamFormat.h"
#include "synth/windowtone/WaveKind.h"

namespace sorvel {

enum class SignalKind {
  kTone,         // wave (sine with harmonics, triangle, sawtooth, rectangle) at freq
  kExpSweep,     // exponential sine sweep from freq to endFreq over the whole stream
  kLinearSweep,  // linear sine sweep from freq to endFreq over the whole stream
  kWhiteNoise,
  kPinkNoise,
  kSilence,  // the encoding's zero (128 for 8-bit); dither still applies
};

struct ChannelSignal {
  SignalKind kind = SignalKind::kTone;
  int32_t wave = wkSin;    // a TWaveKind, for kTone
  double freq = 440;       // Hz; a sweep's start
  double endFreq = 0;      // Hz; a sweep's end
  double amp = 0;          // linear, 0..1: the peak of tones and sweeps, the AES17 RMS of noise
                           // (noise of amp 1 has the RMS of a full-scale sine)
  HarmonicWeights harm{};  // kTone with wkSin: the weights of harmonics 1..10, as the window's
  // Sweeps and noise only: the frames activeFrom .. activeFrom + activeFrames - 1 carry the signal,
  // its F faded in and out over activeFade frames at each end of them (the raised cosine of
  // FadeGain), and every other frame carries F = 0. activeFrames < 0 for the whole stream.
  int64_t activeFrom = 0;
  int64_t activeFrames = -1;
  int64_t activeFade = 0;
};

struct TestSignal {
  StreamFormat format;
  ChannelSignal channel[kMaxChannels];  // channel[c] is used only when c < format.channels
  int64_t fadeFrames = 0;   // raised-cosine fade-in and fade-out length, each; 0 for none
  bool tpdfDither = false;  // integer encodings only
  uint64_t seed = 0;        // noise and dither
};

}  // namespace sorvel

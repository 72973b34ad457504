// SPDX-License-Identifier: MIT
#pragma once
// What sorvel-render's test-signal mode renders: a stream format and one signal per channel, as
// plain values. Everything here is reproducible byte for byte from these values alone.
//
// The window's images are not built from this: they keep their own path (model/, dsp/), and a
// SignalSpec that names one of the window's formats renders the same bytes as that path.

#include <cstdint>

#include "WaveKind.h"

namespace sorvel {

// How a sample is stored.
enum class SampleEncoding {
  kUnsigned8,  // the window's 8-bit rule: (F + 1) x 127 A, 0..254
  kSigned16,   // round(F x (32767 A))
  kSigned24,   // round(F x (8388607 A)), three bytes little-endian
  kSigned32,   // round(F x (2147483647 A))
  kFloat32,    // F x A rounded once to binary32
};

// Bytes one sample of an encoding takes: 1, 2, 3, 4 or 4.
int BytesPerSample(SampleEncoding encoding);

struct StreamFormat {
  int32_t rate = 48000;  // frames per second, 8000..384000
  int channels = 1;      // 1 or 2
  SampleEncoding encoding = SampleEncoding::kSigned16;
  int64_t frames = 0;  // frames in the whole stream
};

enum class SignalKind {
  kTone,         // wave (sine with harmonics, triangle, sawtooth, rectangle) at freq
  kExpSweep,     // exponential sine sweep from freq to endFreq over the whole stream
  kLinearSweep,  // linear sine sweep from freq to endFreq over the whole stream
  kWhiteNoise,
  kPinkNoise,
};

struct ChannelSignal {
  SignalKind kind = SignalKind::kTone;
  int32_t wave = wkSin;   // a TWaveKind, for kTone
  double freq = 440;      // Hz; a sweep's start
  double endFreq = 0;     // Hz; a sweep's end
  double amp = 0;         // linear, 0..1: the peak of tones and sweeps, the AES17 RMS of noise
                          // (noise of amp 1 has the RMS of a full-scale sine)
  HarmonicWeights harm{};  // kTone with wkSin: the weights of harmonics 1..10, as the window's
};

struct SignalSpec {
  StreamFormat format;
  ChannelSignal channel[2];  // channel[1] is used only when format.channels == 2
  int64_t fadeFrames = 0;    // raised-cosine fade-in and fade-out length, each; 0 for none
  bool tpdfDither = false;   // integer encodings only
  uint64_t seed = 0;         // noise and dither
};

}  // namespace sorvel

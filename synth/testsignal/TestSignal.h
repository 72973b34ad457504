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
  kSyncSweep,      // exponential sine sweep from freq to endFreq whose harmonics line up in phase
  kPeriodicWhite,  // sums of cosines on the bins of TestSignal::periodFrames (Periodic.h)
  kPeriodicPink,
  kMultitone,
  kToneBurst,  // 6.5 cycles of a Hann-shaped sine at freq at the start of every burstFrames
  kTwoTone,    // sines at freq and secondFreq, amplitudes 1 : secondWeight (Composite.cpp)
  kPolarity,   // a sine at freq plus its second harmonic in phase, asymmetric (Composite.cpp)
  kJTest,      // the jitter test pattern, the same samples at every rate (Composite.cpp)
  kSilence,    // the encoding's zero (128 for 8-bit); dither still applies
};

struct ChannelSignal {
  SignalKind kind = SignalKind::kTone;
  int32_t wave = wkSin;    // a TWaveKind, for kTone
  double freq = 440;       // Hz; a sweep's start
  double endFreq = 0;      // Hz; a sweep's end
  double amp = 0;          // linear, 0..1: the peak of tones and sweeps, the AES17 RMS of noise
                           // (noise of amp 1 has the RMS of a full-scale sine)
  HarmonicWeights harm{};  // kTone with wkSin: the weights of harmonics 1..10, as the window's
  int64_t syncCycles = 0;  // kSyncSweep: f1 L, whole (L = syncCycles / freq seconds); its length
                           // is the signal's frames, round(L ln(endFreq / freq) x rate)
  int64_t lowBin = 0, highBin = 0;  // periodic kinds: the band, in bins of the period
  double tonesPerOctave = 0;        // kMultitone
  bool newmanPhases = true;         // kMultitone: Newman's phases, else the seed's
  int64_t burstFrames = 0;          // kToneBurst: from one burst's start to the next
  double secondFreq = 0;            // Hz: kTwoTone's second sine
  double secondWeight = 0;          // kTwoTone: the second sine's amplitude over the first's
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
  // Digital silence (each channel's rest) before and after the signal, counted in format.frames:
  // the signal itself is the frames in between, and its frame 0 is stream frame preSilenceFrames.
  int64_t preSilenceFrames = 0;
  int64_t postSilenceFrames = 0;
  // 0, or N: frame i of the signal is its frame i mod N, so the signal repeats exactly every N
  // frames (its tones snapped to whole cycles in N; no fade or dither, which would not repeat).
  int64_t periodFrames = 0;
};

// The period in frames with which the whole render repeats exactly, sample for sample, or 0.
inline int64_t ExactPeriod(const TestSignal& testSignal) {
  const bool silent = testSignal.preSilenceFrames > 0 || testSignal.postSilenceFrames > 0;
  return silent ? 0 : testSignal.periodFrames;
}

// The frames of the signal itself, between the silences.
inline int64_t SignalFrames(const TestSignal& testSignal) {
  return testSignal.format.frames - testSignal.preSilenceFrames - testSignal.postSilenceFrames;
}

}  // namespace sorvel

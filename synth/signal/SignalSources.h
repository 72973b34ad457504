// SPDX-License-Identifier: MIT
#pragma once
// The signals other than the window's tones, as values F in [-1, 1] per frame, and the fade and
// dither every signal may get. Each is a function of its options and the frame index alone (pink
// noise also of the frames before it), so a render is reproducible byte for byte.

#include <cstdint>

#include "SignalSpec.h"

namespace sorvel {

// F of a sweep channel (kExpSweep, kLinearSweep) for frames first .. first + n - 1 of a stream of
// `frames` frames at `rate`: phase-continuous, phase 0 at frame 0.
void SweepValues(const ChannelSignal& signal, int32_t rate, int64_t frames, int64_t first,
                 int64_t n, double* out);

// F of white noise for frames first .. first + n - 1 of channel `channel`, scaled so that amp 1
// has the RMS of a full-scale sine; any block can be computed on its own.
void WhiteNoiseValues(uint64_t seed, int channel, int64_t first, int64_t n, double* out);

// Pink noise: the seeded white noise of a channel through a filter designed for the rate, scaled
// like the white noise. Sequential: Next continues where the previous call ended.
class PinkNoise {
 public:
  PinkNoise(int32_t rate, uint64_t seed, int channel);
  // F for the next n frames.
  void Next(int64_t n, double* out);

 private:
  struct State;
  // Filter coefficients and state; sized by the implementation.
  double coefficients_[32] = {};
  double state_[32] = {};
  int sections_ = 0;
  double gain_ = 0;
  uint64_t seed_;
  int channel_;
  int64_t next_ = 0;
};

// The raised-cosine fade gain of frame i in a stream of `frames` frames with fades of
// `fadeFrames` at both ends: in (0, 1) inside a fade, exactly 1 between them.
long double FadeGain(int64_t i, int64_t frames, int64_t fadeFrames);

// The TPDF dither of frame i of channel `channel`, in LSB: u1 - u2 with u1, u2 uniform in [0, 1).
double TpdfDither(uint64_t seed, int channel, int64_t i);

}  // namespace sorvel

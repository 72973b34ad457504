// SPDX-License-Identifier: MIT
#pragma once
// The signals other than the window's tones, as values F per frame, and the fade and dither every
// signal may get. Each is a function of its options and the frame index alone (pink noise also of
// the frames before it), so a render is reproducible byte for byte.
//
// Sweeps stay within [-1, 1]. Noise is scaled for its level, not its peak: at amp 1 it has the RMS
// of a full-scale sine, so its peaks pass full scale (white up to sqrt(3/2), pink a few times
// that). The encoding applies the level first and clamps to full scale after it, so noise at any
// level below full scale keeps its shape and spectrum.

#include <cstdint>
#include <vector>

#include "runtime/Simd.h"
#include "synth/testsignal/TestSignal.h"

namespace sorvel {

// F of a sweep channel (kExpSweep, kLinearSweep, kSyncSweep) for frames first .. first + n - 1 of a
// stream of `frames` frames at `rate`: phase-continuous, phase 0 at frame 0 (the formulas are in
// Sweeps.cpp). `simd` picks the vector unit (UsableSimdLevel); every one gives the same bits.
void SweepValues(const ChannelSignal& signal, int32_t rate, int64_t frames, int64_t first,
                 int64_t n, double* out, SimdLevel simd = BestSimdLevel());

// The cycles of a tone burst.
inline constexpr long double kBurstCycles = 6.5L;

// F of a tone burst channel (kToneBurst) at the positions of its slot from 0 to the burst's end,
// after which it is 0 (the formula is in ToneBurst.cpp).
std::vector<double> ToneBurstShape(const ChannelSignal& signal, int32_t rate);

// F for frames first .. first + n - 1 of a channel whose slots of `slot` frames open with `shape`.
void ToneBurstValues(const std::vector<double>& shape, int64_t slot, int64_t first, int64_t n,
                     double* out);

// Whether every frame of a sweep channel has a phase: false when the phase or its growth per frame
// passes the range of a double (frequencies near the largest numbers), whose frames would be no
// number at all.
bool SweepIsComputable(const ChannelSignal& signal, int32_t rate, int64_t frames);

// F of a composite channel (kTwoTone, kPolarity, kJTest) for frames first .. first + n - 1 of a
// stream at `rate` whose samples are `bits` wide (the jitter pattern is defined in samples), each
// a function of its frame alone; the formulas are in Composite.cpp. F stays within [-1, 1]: the
// level of a composite is the peak of the sum. `simd` as for SweepValues.
void CompositeValues(const ChannelSignal& signal, int32_t rate, int bits, int64_t first, int64_t n,
                     double* out, SimdLevel simd = BestSimdLevel());

// F of white noise for frames first .. first + n - 1 of channel `channel`: uniform on
// (-sqrt(3/2), sqrt(3/2)), whose RMS is that of a full-scale sine; any block can be computed on its
// own. `simd` as for SweepValues.
void WhiteNoiseValues(uint64_t seed, int channel, int64_t first, int64_t n, double* out,
                      SimdLevel simd = BestSimdLevel());

// Pink noise: the channel's white noise through a filter designed for the rate (-3.01 dB per
// octave from 20 Hz to 0.45 x rate, high-passed below 20 Hz), scaled so that its RMS from 20 Hz
// to min(20 kHz, 0.45 x rate) is the white noise's, steady from frame 0. Sequential: Next continues
// where the previous call ended. `simd` picks the filter's vector unit, as for SweepValues.
class PinkNoise {
 public:
  PinkNoise(int32_t rate, uint64_t seed, int channel, SimdLevel simd = BestSimdLevel());
  // F for the next n frames.
  void Next(int64_t n, double* out);

 private:
  // The filter in parallel form: y = direct x + sum of the states, each updated by
  // s_k = pole_k s_k + residue_k x. Unused sections have residue and pole 0.
  static constexpr int kMaxSections = 12;
  double pole_[kMaxSections] = {};
  double residue_[kMaxSections] = {};
  double state_[kMaxSections] = {};
  double direct_ = 0;
  int sections_ = 0;  // the design's, at most kMaxSections
  SimdLevel simd_;
  uint64_t seed_;
  int channel_;
  int64_t next_ = 0;  // the white noise frame the next output frame filters
};

// The raised-cosine fade gain of frame i in a stream of `frames` frames with fades of
// `fadeFrames` at both ends: sin^2(pi/2 x j / F) for the frame j frames from the nearer end,
// exactly 0 on the first and last frames, in [0, 1) inside a fade, exactly 1 between them (and
// everywhere when fadeFrames is 0).
long double FadeGain(int64_t i, int64_t frames, int64_t fadeFrames);

// 64 random bits for index i of stream `stream` (0 noise, 1 dither, 2 phases) of the seed's
// channel `channel`: a counter-based generator, the same on every machine.
uint64_t NoiseBits(uint64_t seed, int stream, int channel, int64_t i);

// The TPDF dither of frame i of channel `channel`, in LSB: u1 - u2 with u1, u2 uniform in [0, 1)
// (32-bit fractions), independent of the noise of the same seed.
double TpdfDither(uint64_t seed, int channel, int64_t i);

// TpdfDither of frames first .. first + n - 1, on `simd`'s vector unit; the same bits.
void TpdfDitherValues(uint64_t seed, int channel, int64_t first, int64_t n, double* out,
                      SimdLevel simd = BestSimdLevel());

}  // namespace sorvel

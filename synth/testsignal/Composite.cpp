// SPDX-License-Identifier: MIT
// Composite test signals, F per frame (t = i / rate, S_f(i) = sin(2 pi f t), phase 0 at frame 0):
//   two tones  F = (S_f1 + r S_f2) / (1 + r), r the second tone's amplitude over the first's. The
//              peak of the sum is at most 1 + r (each sine's is 1), so F stays within [-1, 1] and
//              the level names this bound. The continuous sums of the presets come within
//              0.01 dB of it (60 Hz + 7 kHz, 250 Hz + 8 kHz, 19 + 20 kHz, searched over a common
//              period); the samples may peak lower where the crest falls between them (19 + 20
//              kHz at 48 kHz: 0.34 dB lower).
//   polarity   F = (S_f + S_f^2 - 1/2) / (3/2) = (sin x - 1/2 cos 2x) / (3/2), x = 2 pi f t: the
//              sine and its second harmonic at half its amplitude, peaking together at x = pi/2.
//              Its positive peak is exactly 1 (S_f = 1) and its negative one exactly -1/2
//              (S_f = -1/2: -3/4 / (3/2)), so an inverted copy shows its large peak downwards.
//   jitter     the same 192 samples at every rate, as integers of a b-bit sample: q = 2^(b-2)
//              (a quarter of the range, -6.02 dBFS), 24 repeats of -q -q q q, then 24 of
//              -q-1 -q-1 q-1 q-1: a square wave at rate / 4 whose lowest bit toggles at
//              rate / 192. F is the integer over the encoding's unit, which encodes back to it
//              exactly (the 8-bit ones on the midpoint, 128 + the integer).
// The sines come from the steady sweep (SweepValues from f to f): each frame's phase on its own,
// within 2^-64 of the turns elapsed (the rounding of f / rate), a few 1e-11 of a turn after 2^32
// frames.

#include <algorithm>
#include <cstdint>

#include "synth/testsignal/SignalSources.h"

namespace sorvel {
namespace {

constexpr int64_t kBlockFrames = 1024;
constexpr int kJitterCycle = 192;

// Sines at f for frames first .. first + n - 1 (n <= kBlockFrames).
void Sines(double f, int32_t rate, int64_t first, int64_t n, double* out, SimdLevel simd) {
  ChannelSignal steady;
  steady.kind = SignalKind::kLinearSweep;
  steady.freq = f;
  steady.endFreq = f;
  // A steady sweep's phase does not depend on the stream's length; any will do.
  SweepValues(steady, rate, first + n, first, n, out, simd);
}

double JitterValue(int bits, int64_t i) {
  const double unit = bits == 8 ? 127.0 : static_cast<double>((int64_t{1} << (bits - 1)) - 1);
  const int64_t q = int64_t{1} << (bits - 2);
  const int64_t k = i % kJitterCycle;
  const int64_t square = (k % 4) < 2 ? -q : q;
  return static_cast<double>(k < kJitterCycle / 2 ? square : square - 1) / unit;
}

}  // namespace

void CompositeValues(const ChannelSignal& signal, int32_t rate, int bits, int64_t first, int64_t n,
                     double* out, SimdLevel simd) {
  if (signal.kind == SignalKind::kJTest) {
    // One cycle's values, then the frames walk through it: no division per frame.
    double cycle[kJitterCycle];
    for (int k = 0; k < kJitterCycle; ++k) cycle[k] = JitterValue(bits, k);
    int64_t k = first % kJitterCycle;
    for (int64_t j = 0; j < n; ++j) {
      out[j] = cycle[k];
      if (++k == kJitterCycle) k = 0;
    }
    return;
  }
  double second[kBlockFrames];
  for (int64_t at = 0; at < n; at += kBlockFrames) {
    const int64_t m = std::min(kBlockFrames, n - at);
    double* x = out + at;
    Sines(signal.freq, rate, first + at, m, x, simd);
    if (signal.kind == SignalKind::kPolarity) {
      for (int64_t j = 0; j < m; ++j) x[j] = (x[j] + x[j] * x[j] - 0.5) / 1.5;
      continue;
    }
    Sines(signal.secondFreq, rate, first + at, m, second, simd);
    const double r = signal.secondWeight;
    for (int64_t j = 0; j < m; ++j) x[j] = (x[j] + r * second[j]) / (1 + r);
  }
}

}  // namespace sorvel

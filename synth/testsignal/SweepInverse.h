// SPDX-License-Identifier: MIT
#pragma once
// The inverse filter of a synchronized sweep: convolved with the sweep as rendered, it gives a
// band-limited unit impulse, so that convolving a recording of the sweep with it gives the
// impulse response of what the sweep went through, and each harmonic's response ahead of it.
//
// With x[n] = amp x F[n], n = 0 .. N - 1, the sweep's values before they are stored, K the
// smallest power of two >= 2 N and X[k] the K-point DFT of x (zero-padded):
//   H[k] = w(k rate / K) conj(X[k]) / |X[k]|^2     (0 where X[k] = 0)
//   w(f) = sin^2(pi/2 clamp(log2(f / f1), 0, 1)) sin^2(pi/2 clamp(log2(f2 / f), 0, 1)), w(0) = 0
//   inverse[n] = h[(n - N) mod K], n = 0 .. K - 1, h the K-point inverse DFT of H
// w is 1 from 2 f1 to f2 / 2 and falls to 0 over the lowest and the highest octave, so that the
// impulse rings little. The delay of N frames makes the filter causal: the impulse falls on frame
// N of the convolution, and harmonic k's response L ln k seconds ahead of it.

#include <cstdint>
#include <vector>

#include "synth/testsignal/TestSignal.h"

namespace sorvel {

// The most frames an inverse filter may have (K above): its transform holds K doubles.
inline constexpr int64_t kMaxInverseFrames = int64_t{1} << 25;

// K for a sweep of `frames` frames (frames >= 1).
int64_t InverseFrames(int64_t frames);

// The inverse filter of the synchronized sweep `signal` of `frames` frames at `rate` (K values,
// InverseFrames(frames) <= kMaxInverseFrames).
std::vector<float> SyncSweepInverse(const ChannelSignal& signal, int32_t rate, int64_t frames);

}  // namespace sorvel

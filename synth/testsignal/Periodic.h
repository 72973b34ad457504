// SPDX-License-Identifier: MIT
#pragma once
// Signals that repeat exactly on a period of N frames, for analyzers that take an FFT of N frames:
// periodic white and pink noise and multitone, each a sum of cosines on the bins of the period.
//
// A channel's value F at frame n (0 <= n < N; frame i of the signal is frame i mod N) is
//   F[n] = sum over its components of c cos(2 pi ((b n) mod N) / N + phi)
// evaluated in extended precision and summed pairwise (the list of terms, in the order of the
// bins, halved recursively down to runs of at most 8 added in order): that sum is the definition.
// The components (all from the channel's options, the seed and the channel):
//   periodic white  bins b = lowBin .. highBin, weight 1
//   periodic pink   the same bins, weight b^(-1/2) (power falling 3.01 dB per octave)
//   multitone       bins round(lowBin x 2^(j / tonesPerOctave)), j = 0, 1, ..., up to highBin,
//                   each once, weight 1
// phi = 2 pi u with u the seed's 53-bit fraction for that channel and bin (multitone with
// newmanPhases: phi_j = pi (j^2 mod 2M) / M for its M tones, j from 0), and phi = 0 at b = N / 2.
// Each weight w becomes c = w / sqrt(2 P), P = the sum of w^2 / 2 (w^2 at b = N / 2), so that F has
// the mean square 1/2 of a full-scale sine, as noise has: the level is the AES17 RMS.

#include <cstdint>
#include <vector>

#include "synth/testsignal/TestSignal.h"

namespace sorvel {

// The longest period. Its cosines and transform, in extended precision, take some 20 MiB; beyond
// it the samples the transform's error bound leaves to the sum (more as the bound grows with
// sqrt N log N, each a sum of up to N/2 cosines) make the first period take seconds to minutes.
inline constexpr int64_t kMaxPeriodFrames = int64_t{1} << 18;

bool IsPeriodicKind(SignalKind kind);

struct PeriodicComponent {
  int64_t bin;        // 1 .. N / 2
  long double amp;    // c
  long double phase;  // phi, radians
};

// The components of a periodic channel of period N (its bins within 1 .. N / 2).
std::vector<PeriodicComponent> PeriodicComponents(const ChannelSignal& signal, int64_t period,
                                                  uint64_t seed, int channel);

// F[n] by the definition, 0 <= n < period.
long double PeriodicValue(const std::vector<PeriodicComponent>& components, int64_t period,
                          int64_t n);

// F[0 .. N - 1] by an inverse FFT in extended precision, and a bound that |value - F[n]| keeps for
// every n.
struct PeriodValues {
  std::vector<long double> values;
  long double bound = 0;
};
PeriodValues FastPeriodValues(const std::vector<PeriodicComponent>& components, int64_t period);

}  // namespace sorvel

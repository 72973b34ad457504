// SPDX-License-Identifier: MIT
// Tone bursts: 6.5 cycles of a sine under a Hann window, one at the start of each slot of
// burstFrames frames, silence for the rest of the slot. With u = f t, t = (i mod slot) / rate:
//   F = sin(2 pi u) sin^2(pi u / 6.5) for u < 6.5, else 0
// in extended precision, rounded once to double.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "synth/testsignal/SignalSources.h"

namespace sorvel {
namespace {

long double Cycles(const ChannelSignal& signal, int32_t rate, int64_t position) {
  return static_cast<long double>(position) * signal.freq / rate;
}

// The first position in the slot whose u reaches 6.5: u grows with the position, so the test of
// the definition, made at the estimate and its neighbours, finds it exactly.
int64_t BurstEnd(const ChannelSignal& signal, int32_t rate) {
  const long double estimate = std::ceil(kBurstCycles * rate / signal.freq);
  int64_t end = static_cast<int64_t>(std::min<long double>(estimate, signal.burstFrames));
  while (end > 0 && Cycles(signal, rate, end - 1) >= kBurstCycles) --end;
  while (end < signal.burstFrames && Cycles(signal, rate, end) < kBurstCycles) ++end;
  return end;
}

}  // namespace

std::vector<double> ToneBurstShape(const ChannelSignal& signal, int32_t rate) {
  constexpr long double kPi = std::numbers::pi_v<long double>;
  std::vector<double> shape(static_cast<size_t>(BurstEnd(signal, rate)));
  for (size_t position = 0; position < shape.size(); ++position) {
    const long double u = Cycles(signal, rate, static_cast<int64_t>(position));
    const long double window = std::sin(kPi * u / kBurstCycles);
    shape[position] = static_cast<double>(std::sin(2 * kPi * u) * (window * window));
  }
  return shape;
}

void ToneBurstValues(const std::vector<double>& shape, int64_t slot, int64_t first, int64_t n,
                     double* out) {
  const int64_t end = static_cast<int64_t>(shape.size());
  for (int64_t k = 0; k < n;) {
    const int64_t position = (first + k) % slot;
    // The burst or the silence, to its end or the block's.
    const int64_t run = std::min(position < end ? end - position : slot - position, n - k);
    if (position < end) {
      std::copy_n(shape.data() + position, run, out + k);
    } else {
      std::fill(out + k, out + k + run, 0.0);
    }
    k += run;
  }
}

}  // namespace sorvel

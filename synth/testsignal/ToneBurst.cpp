// SPDX-License-Identifier: MIT
// Tone bursts: 6.5 cycles of a sine under a Hann window, one at the start of each slot of
// burstFrames frames, silence for the rest of the slot. With u = f t, t = (i mod slot) / rate:
//   F = sin(2 pi u) sin^2(pi u / 6.5) for u < 6.5, else 0
// in extended precision, rounded once to double.

#include <cmath>
#include <numbers>

#include "synth/testsignal/SignalSources.h"

namespace sorvel {

void ToneBurstValues(const ChannelSignal& signal, int32_t rate, int64_t first, int64_t n,
                     double* out) {
  constexpr long double kPi = std::numbers::pi_v<long double>;
  const int64_t slot = signal.burstFrames;
  for (int64_t k = 0; k < n; ++k) {
    const long double u = static_cast<long double>((first + k) % slot) * signal.freq / rate;
    if (u >= kBurstCycles) {
      out[k] = 0;
      continue;
    }
    const long double window = std::sin(kPi * u / kBurstCycles);
    out[k] = static_cast<double>(std::sin(2 * kPi * u) * (window * window));
  }
}

}  // namespace sorvel

// SPDX-License-Identifier: MIT
#include "cli/BurstOptions.h"

#include <cmath>
#include <cstdio>

#include "synth/testsignal/SignalSources.h"

namespace sorvel {
namespace {

// CEA-2010's third-octave centres, 1000 x 10^(x/10) for x from -17 (19.95 Hz) to -7 (199.5 Hz):
// the base-10 mid-band frequencies of IEC 61260-1 that its nominal 20 .. 200 Hz name.
constexpr int kLowestCentre = -17, kHighestCentre = -7;

}  // namespace

std::optional<std::string> ReadBursts(const RenderOptions& o, TestSignal& t) {
  for (int c = 0; c < t.format.channels; ++c) {
    ChannelSignal& s = t.channel[c];
    if (s.kind != SignalKind::kToneBurst) continue;
    const std::string option =
        o.preset == kBurstPresetName ? "--freq-l" : "--freq-" + ChannelSuffix(c);
    if (o.preset == kBurstPresetName) {
      const double x = std::nearbyint(10 * std::log10(s.freq / 1000));
      if (!(x >= kLowestCentre && x <= kHighestCentre)) {
        return option + ": CEA-2010's third-octave centres run from 20 to 200 Hz, not \"" +
               o.channel[c].freq + "\"";
      }
      s.freq = static_cast<double>(1000 * std::pow(10.0L, static_cast<long double>(x) / 10));
    }
    // A burst every second: the lowest burst frequency is the one whose 6.5 cycles fill it.
    s.burstFrames = t.format.rate;
    if (!(s.freq * 1 >= static_cast<double>(kBurstCycles))) {
      return option + ": a burst of 6.5 cycles needs 6.5 Hz or more to fit in its second";
    }
  }
  return std::nullopt;
}

std::vector<std::string> BurstNotes(const TestSignal& t) {
  std::vector<std::string> notes;
  for (int c = 0; c < t.format.channels; ++c) {
    const ChannelSignal& s = t.channel[c];
    if (s.kind != SignalKind::kToneBurst) continue;
    char line[128];
    std::snprintf(
        line, sizeof line, "--wave-%s tone-burst: %.10g Hz, one burst of %.4g ms a second",
        ChannelSuffix(c).c_str(), s.freq, static_cast<double>(kBurstCycles) / s.freq * 1000);
    notes.emplace_back(line);
  }
  return notes;
}

}  // namespace sorvel

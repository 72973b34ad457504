// SPDX-License-Identifier: MIT
#include "synth/testsignal/detail/CopiedChannel.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>

namespace sorvel {
namespace {

// Finds an earlier channel to copy by comparing, field by field, what determines a channel's
// samples. Doubles are compared as bit patterns, so 0.0 and -0.0 differ while identical NaNs
// match.
bool SameBits(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// A kind outside the list never matches, even with equal fields. Listing another one also means
// comparing the fields it reads: secondFreq, for instance, is not compared here.
bool SameSamples(const ChannelSignal& a, const ChannelSignal& b) {
  const bool sameHarmonics = std::equal(std::begin(a.harm), std::end(a.harm), std::begin(b.harm),
                                        std::end(b.harm), SameBits);
  const bool deterministic = a.kind == SignalKind::kTone || a.kind == SignalKind::kExpSweep ||
                             a.kind == SignalKind::kLinearSweep || a.kind == SignalKind::kSilence ||
                             a.kind == SignalKind::kSyncSweep || a.kind == SignalKind::kToneBurst;
  return deterministic && a.kind == b.kind && a.wave == b.wave && SameBits(a.freq, b.freq) &&
         SameBits(a.endFreq, b.endFreq) && SameBits(a.amp, b.amp) && sameHarmonics &&
         a.syncCycles == b.syncCycles && a.burstFrames == b.burstFrames &&
         a.activeFrom == b.activeFrom && a.activeFrames == b.activeFrames &&
         a.activeFade == b.activeFade;
}

}  // namespace

int CopiedChannel(const TestSignal& testSignal, int channel) {
  if (testSignal.tpdfDither || channel >= testSignal.format.channels) return -1;
  // Scanning upward keeps copies from chaining: if channels 0, 1 and 2 agree, both 1 and 2 return
  // 0.
  for (int c = 0; c < channel; ++c) {
    if (SameSamples(testSignal.channel[c], testSignal.channel[channel])) return c;
  }
  return -1;
}

}  // namespace sorvel

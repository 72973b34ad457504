// SPDX-License-Identifier: MIT
#include "synth/testsignal/detail/CopiedChannel.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>

namespace sorvel {
namespace {

bool SameBits(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

}  // namespace

bool RightCopiesLeft(const TestSignal& testSignal) {
  const ChannelSignal& l = testSignal.channel[0];
  const ChannelSignal& r = testSignal.channel[1];
  const bool sameHarmonics = std::equal(std::begin(l.harm), std::end(l.harm), std::begin(r.harm),
                                        std::end(r.harm), SameBits);
  const bool deterministic = l.kind == SignalKind::kTone || l.kind == SignalKind::kExpSweep ||
                             l.kind == SignalKind::kLinearSweep ||
                             l.kind == SignalKind::kSyncSweep || l.kind == SignalKind::kToneBurst;
  return testSignal.format.channels == 2 && !testSignal.tpdfDither && deterministic &&
         l.kind == r.kind && l.wave == r.wave && SameBits(l.freq, r.freq) &&
         SameBits(l.endFreq, r.endFreq) && SameBits(l.amp, r.amp) && sameHarmonics &&
         l.syncCycles == r.syncCycles && l.burstFrames == r.burstFrames;
}

}  // namespace sorvel

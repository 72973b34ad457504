// SPDX-License-Identifier: MIT
#include "synth/windowtone/WaveParams.h"

namespace sorvel {

// Compares parameter records, stopping at the first difference, and derives a record's image
// format; a NaN in any floating-point field makes a record unequal even to itself.
bool SameParams(const TWaveParams& a, const TWaveParams& b) {
  if (a.Count != b.Count || a.Mode != b.Mode || a.Rate != b.Rate) return false;
  if (a.Amp[0] != b.Amp[0] || a.Amp[1] != b.Amp[1]) return false;
  if (a.Freq[0] != b.Freq[0] || a.Freq[1] != b.Freq[1]) return false;
  if (a.WaveL != b.WaveL || a.WaveR != b.WaveR) return false;
  for (int k = 0; k < kHarmonicCount; ++k) {
    if (a.HarmL[k] != b.HarmL[k] || a.HarmR[k] != b.HarmR[k]) return false;
  }
  return true;
}

WaveFormat FormatOf(const TWaveParams& p) {
  WaveFormat f;
  // Mode 2 gives two one-byte channels, 3 one two-byte channel, 4 two two-byte channels; any other
  // value means mono, one byte.
  f.channels = (p.Mode == 2 || p.Mode == 4) ? 2 : 1;
  f.bytesPerSample = (p.Mode == 3 || p.Mode == 4) ? 2 : 1;
  f.sampleRate = p.Rate;
  f.sampleCount = p.Count;
  return f;
}

}  // namespace sorvel

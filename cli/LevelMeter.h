// SPDX-License-Identifier: MIT
#pragma once
// Levels as a meter reads them, measured on the samples a render writes: per channel the peak in
// dBFS, the RMS in dB as AES17 has it (a full-scale sine reads 0 dB), the crest factor and the
// share of samples at the ends of the range, where the clamping to full scale acts.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "synth/testsignal/SignalRenderer.h"
#include "synth/testsignal/TestSignal.h"

namespace sorvel {

struct ChannelLevels {
  double peakDb = 0;        // dBFS of the largest magnitude; -infinity for silence
  double rmsDb = 0;         // dB, AES17: 20 log10(RMS x sqrt 2); -infinity for silence
  double crestDb = 0;       // peakDb - rmsDb + 3.01: 20 log10(peak / RMS), 3.01 dB for a sine
  int64_t clipped = 0;      // samples at the lowest or highest stored value
  double clippedShare = 0;  // clipped / samples, 0..1
  bool canClip = false;     // noise or dither, whose values may pass full scale
};

class LevelMeter {
 public:
  explicit LevelMeter(const TestSignal& testSignal);
  // Takes the sums of every sample a renderer made with SignalRenderOptions::measure.
  void Read(const SignalRenderer& renderer);
  // The levels of the samples read, one per channel.
  std::vector<ChannelLevels> Levels() const;

 private:
  int channels_;
  StoredScale scale_[kMaxChannels];
  StoredSums sums_[kMaxChannels];
  bool canClip_[kMaxChannels] = {};
};

// The levels as a small table for standard error, a header line and one line per channel.
std::string LevelTable(const std::vector<ChannelLevels>& levels);

// One line naming the share of clipped samples of each channel that passed full scale, or empty
// when none did. Tones and sweeps without dither stay within full scale by construction: their
// samples at the ends of the range are peaks, not clipping.
std::string ClippingLine(const std::vector<ChannelLevels>& levels);

}  // namespace sorvel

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
  // Adds the next whole frames of the data, in order.
  void Add(std::span<const uint8_t> data);
  // The levels of the frames added so far, one per channel.
  std::vector<ChannelLevels> Levels() const;

 private:
  struct Sums {
    double squares = 0;        // of sample - zero
    double low = 0, high = 0;  // the extreme samples minus zero
    int64_t clipped = 0;
  };
  template <int kBytes>
  void AddInteger(std::span<const uint8_t> data);
  void AddFloat(std::span<const uint8_t> data);

  int channels_;
  int bytes_;
  StoredScale scale_[kMaxChannels];
  Sums sums_[kMaxChannels];
  bool canClip_[kMaxChannels] = {};
  int64_t frames_ = 0;
};

// The levels as a small table for standard error, a header line and one line per channel.
std::string LevelTable(const std::vector<ChannelLevels>& levels);

// One line naming the share of clipped samples of each channel that passed full scale, or empty
// when none did. Tones and sweeps without dither stay within full scale by construction: their
// samples at the ends of the range are peaks, not clipping.
std::string ClippingLine(const std::vector<ChannelLevels>& levels);

}  // namespace sorvel

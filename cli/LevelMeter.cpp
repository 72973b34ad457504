// SPDX-License-Identifier: MIT
#include "cli/LevelMeter.h"

#include "cli/RenderOptions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

namespace sorvel {
namespace {

// The test sends zero, negative and NaN ratios to -infinity, so log10 sees only positive values. A
// ratio of 0.5 gives -6.02 dB.
double Decibels(double ratio) {
  return ratio > 0 ? 20 * std::log10(ratio) : -std::numeric_limits<double>::infinity();
}

}  // namespace

LevelMeter::LevelMeter(const TestSignal& testSignal) : channels_(testSignal.format.channels) {
  for (int c = 0; c < channels_; ++c) {
    scale_[c] = StoredScaleOf(testSignal, c);
    const SignalKind kind = testSignal.channel[c].kind;
    canClip_[c] =
        testSignal.tpdfDither || kind == SignalKind::kWhiteNoise || kind == SignalKind::kPinkNoise;
  }
}

void LevelMeter::Read(const SignalRenderer& renderer) {
  // Replaces the earlier sums instead of adding to them, so after several calls Levels reports the
  // last renderer alone.
  for (int c = 0; c < channels_; ++c) sums_[c] = renderer.Sums(c);
}

std::vector<ChannelLevels> LevelMeter::Levels() const {
  std::vector<ChannelLevels> levels(static_cast<size_t>(channels_));
  for (int c = 0; c < channels_; ++c) {
    const StoredSums& sums = sums_[c];
    const double frames = static_cast<double>(sums.samples);
    ChannelLevels& l = levels[static_cast<size_t>(c)];
    // `low` and `high` are signed extremes in stored units. Negating `low` makes it a magnitude:
    // -0.8 and 0.5 in units of full scale give a peak of 0.8.
    const double peak = std::max(-sums.low, sums.high) / scale_[c].unit;
    const double rms = frames > 0 ? std::sqrt(sums.squares / frames) / scale_[c].unit : 0;
    l.peakDb = Decibels(peak);
    l.rmsDb = Decibels(rms * std::numbers::sqrt2);
    // Uses the RMS without the sqrt 2 of the AES17 figure, so a full-scale square wave has a crest
    // of 0 dB while its rmsDb reads 3.01. Silence gets 0 here, since peak / rms would be 0 / 0.
    l.crestDb = rms > 0 ? Decibels(peak / rms) : 0;
    l.clipped = sums.clipped;
    l.clippedShare = frames > 0 ? static_cast<double>(sums.clipped) / frames : 0;
    l.canClip = canClip_[c];
  }
  return levels;
}

std::string LevelTable(const std::vector<ChannelLevels>& levels) {
  std::string table = "channel    peak dBFS  RMS dB (AES17)  crest dB  clipped %\n";
  char line[128];
  for (size_t c = 0; c < levels.size(); ++c) {
    const ChannelLevels& l = levels[c];
    std::snprintf(line, sizeof line, "%-9s  %9.2f  %14.2f  %8.2f  %9.4f\n",
                  ChannelName(static_cast<int>(c)).c_str(), l.peakDb, l.rmsDb, l.crestDb,
                  100 * l.clippedShare);
    table += line;
  }
  return table;
}

std::string ClippingLine(const std::vector<ChannelLevels>& levels) {
  std::string parts;
  char part[96];
  for (size_t c = 0; c < levels.size(); ++c) {
    if (!levels[c].canClip || levels[c].clipped == 0) continue;
    // The separator depends on what has been collected, not on `c`, because earlier channels may
    // have been skipped. A share of 0.0123456 prints as 1.235%.
    std::snprintf(part, sizeof part, "%s%s %.4g%% of its samples", parts.empty() ? "" : ", ",
                  ChannelName(static_cast<int>(c)).c_str(), 100 * levels[c].clippedShare);
    parts += part;
  }
  return parts.empty() ? "" : "clipped at full scale: " + parts;
}

}  // namespace sorvel

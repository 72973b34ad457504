// SPDX-License-Identifier: MIT
#include "cli/LevelMeter.h"

#include "cli/RenderOptions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>

namespace sorvel {
namespace {

// Blocks are measured in pieces of this many frames, whose sums of squares of 24-bit samples stay
// exact in 64-bit integers.
constexpr int64_t kPieceFrames = 4096;

// Takes an amplitude ratio, so 0.5 reads about -6.02 dB. Zero has no logarithm and is answered
// with -infinity, which is how silence shows in the levels.
double Decibels(double ratio) {
  return ratio > 0 ? 20 * std::log10(ratio) : -std::numeric_limits<double>::infinity();
}

// Stored bytes are little-endian. One byte comes back unsigned, 0 to 255, and wider samples
// signed. Three bytes are placed at the top of 32 bits and shifted down by 8 to carry the sign: FF
// FF FF becomes FFFFFF00, then -1. Four bytes come back as their raw bits, which AddFloat relies
// on.
int32_t ReadSample(const uint8_t* p, int bytes) {
  switch (bytes) {
    case 1:
      return p[0];
    case 2:
      return static_cast<int16_t>(p[0] | p[1] << 8);
    case 3:
      return static_cast<int32_t>(static_cast<uint32_t>(p[0] << 8 | p[1] << 16 | p[2] << 24)) >> 8;
    default:
      return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 |
                                  static_cast<uint32_t>(p[3]) << 24);
  }
}

}  // namespace

LevelMeter::LevelMeter(const TestSignal& testSignal)
    : channels_(testSignal.format.channels), bytes_(BytesPerSample(testSignal.format.encoding)) {
  for (int c = 0; c < channels_; ++c) {
    scale_[c] = StoredScaleOf(testSignal, c);
    const SignalKind kind = testSignal.channel[c].kind;
    // Dither is set for the whole signal, so it marks each channel, even one with a plain tone;
    // without it the channel's own kind decides. ClippingLine reads this flag to tell clipping
    // from ordinary peaks.
    canClip_[c] =
        testSignal.tpdfDither || kind == SignalKind::kWhiteNoise || kind == SignalKind::kPinkNoise;
  }
}

template <int kBytes>
void LevelMeter::AddInteger(std::span<const uint8_t> data) {
  const size_t frameSize = static_cast<size_t>(channels_) * kBytes;
  // An incomplete frame at the end of the data is dropped, not kept for the next call, so callers
  // must split the data on frame boundaries.
  const int64_t frames = static_cast<int64_t>(data.size() / frameSize);
  for (int c = 0; c < channels_; ++c) {
    const uint8_t* p = data.data() + static_cast<size_t>(c) * kBytes;
    const StoredScale& scale = scale_[c];
    // Measured from a whole zero in integers: a piece's sum of squares, below 2^12 x 2^48, is exact
    // in 64 bits for up to 24-bit samples; 32-bit samples and the window's 8-bit rest, which is no
    // whole number, in doubles.
    const bool exact = kBytes <= 3 && scale.zero == std::floor(scale.zero);
    const int32_t zero = static_cast<int32_t>(scale.zero);
    const int32_t lowest = static_cast<int32_t>(scale.lowest);
    const int32_t highest = static_cast<int32_t>(scale.highest);
    Sums& sums = sums_[c];
    // Starting at the opposite ends lets the first sample set both. With no frames they would
    // still hold these values, so the update of the extremes below is skipped then.
    int32_t low = std::numeric_limits<int32_t>::max(), high = std::numeric_limits<int32_t>::min();
    for (int64_t at = 0; at < frames; at += kPieceFrames) {
      const int64_t end = std::min(frames, at + kPieceFrames);
      int64_t whole = 0, clipped = 0;
      double squares = 0;
      for (int64_t i = at; i < end; ++i, p += frameSize) {
        const int32_t sample = ReadSample(p, kBytes);
        low = std::min(low, sample);
        high = std::max(high, sample);
        clipped += (sample == lowest) | (sample == highest);
        if (exact) {
          const int64_t d = sample - zero;
          whole += d * d;
        } else {
          const double d = sample - scale.zero;
          squares += d * d;
        }
      }
      // One of the two terms is zero: the exact branch fills only `whole`, the other only
      // `squares`. Emptying the integer sum into the double after each piece keeps it from
      // overflowing on long data.
      sums.squares += squares + static_cast<double>(whole);
      sums.clipped += clipped;
    }
    if (frames > 0) {
      // The stored extremes start at 0, so `low` stays at or below zero and `high` at or above it;
      // Levels can take the larger of -low and high as the peak.
      sums.low = std::min(sums.low, low - scale.zero);
      sums.high = std::max(sums.high, high - scale.zero);
    }
  }
  frames_ += frames;
}

void LevelMeter::AddFloat(std::span<const uint8_t> data) {
  const size_t frameSize = static_cast<size_t>(channels_) * 4;
  const int64_t frames = static_cast<int64_t>(data.size() / frameSize);
  for (int c = 0; c < channels_; ++c) {
    const uint8_t* p = data.data() + static_cast<size_t>(c) * 4;
    Sums& sums = sums_[c];
    for (int64_t i = 0; i < frames; ++i, p += frameSize) {
      const double x = std::bit_cast<float>(static_cast<uint32_t>(ReadSample(p, 4)));
      sums.low = std::min(sums.low, x);
      sums.high = std::max(sums.high, x);
      sums.clipped += std::fabs(x) == 1.0;
      sums.squares += x * x;
    }
  }
  frames_ += frames;
}

void LevelMeter::Add(std::span<const uint8_t> data) {
  // Checked before the width, because float samples are four bytes too and would otherwise be
  // summed as 32-bit integers.
  if (scale_[0].isFloat) return AddFloat(data);
  switch (bytes_) {
    case 1:
      return AddInteger<1>(data);
    case 2:
      return AddInteger<2>(data);
    case 3:
      return AddInteger<3>(data);
    default:
      return AddInteger<4>(data);
  }
}

std::vector<ChannelLevels> LevelMeter::Levels() const {
  std::vector<ChannelLevels> levels(static_cast<size_t>(channels_));
  for (int c = 0; c < channels_; ++c) {
    const Sums& sums = sums_[c];
    ChannelLevels& l = levels[static_cast<size_t>(c)];
    const double peak = std::max(-sums.low, sums.high) / scale_[c].unit;
    const double rms =
        frames_ > 0 ? std::sqrt(sums.squares / static_cast<double>(frames_)) / scale_[c].unit : 0;
    l.peakDb = Decibels(peak);
    // A sine that peaks at 1 has an RMS of 0.7071; the factor sqrt 2 lifts it to 1, which is 0 dB.
    l.rmsDb = Decibels(rms * std::numbers::sqrt2);
    l.crestDb = rms > 0 ? Decibels(peak / rms) : 0;
    l.clipped = sums.clipped;
    l.clippedShare = frames_ > 0 ? static_cast<double>(sums.clipped) / frames_ : 0;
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
    // Testing `parts` and not `c` avoids a leading comma when the first channels are skipped. A
    // share of 0.0025 prints as 0.25%.
    std::snprintf(part, sizeof part, "%s%s %.4g%% of its samples", parts.empty() ? "" : ", ",
                  ChannelName(static_cast<int>(c)).c_str(), 100 * levels[c].clippedShare);
    parts += part;
  }
  return parts.empty() ? "" : "clipped at full scale: " + parts;
}

}  // namespace sorvel

// SPDX-License-Identifier: MIT
#pragma once
// What the tests of the window's fast build share: settings as the window's fields give them, the
// image they build, where two images differ, and random settings as a person could reach them.

#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>

#include "io/WaveImage.h"
#include "panel/ToneSettings.h"
#include "synth/windowtone/ReferenceRender.h"
#include "synth/windowtone/WaveParams.h"

namespace sorvel::fast_render_test {

// The kernels' margins are proved against the reference in the x87 80-bit format. Where long double
// is wider (arm64), the reference rounds the phase i * step differently, which at huge phases moves
// it far; there the tests of margins and of identity at extreme magnitudes do not apply, and
// scripts/arm64-check.sh compares that architecture's images with an x86-64 build's instead.
inline constexpr const char* kNeedsX87 =
    "the margins are proved against x87 80-bit arithmetic; long double is wider here";

inline constexpr SliderPositions kFundamental = {100, 0, 0, 0, 0, 0, 0, 0, 0, 0};
inline constexpr SliderPositions kTenth = {0, 0, 0, 0, 0, 0, 0, 0, 0, 100};
inline constexpr SliderPositions kAllEqual = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
inline constexpr SliderPositions kRich = {100, 90, 80, 70, 60, 50, 40, 30, 20, 10};

// 10^(dB / 20) as a level field gives it.
inline double LevelAmp(const std::string& decibels) {
  ToneSettings s;
  LevelsFromText(s, decibels, decibels, '.');
  return s.Amp[0];
}

// Levels as the level field gives them: 0, -37.25 and -10 dB.
inline const double kZeroDb = 1.0;
inline const double kQuiet = LevelAmp("-37.25");
inline const double kMinusTen = LevelAmp("-10");

struct ChannelSetting {
  double freq = 440;
  double amp = 1;
  TWaveKind wave = wkSin;
  SliderPositions sliders = kFundamental;
};

struct Setting {
  std::string name;
  int32_t mode;  // 1 8-bit mono, 2 8-bit stereo, 3 16-bit mono, 4 16-bit stereo
  int32_t rate;
  int32_t count;
  ChannelSetting left, right;
};

inline void PrintTo(const Setting& setting, std::ostream* os) {
  *os << setting.name;
}

inline TWaveParams ParamsOf(const Setting& setting) {
  ToneSettings s;
  Initialise(s);
  const ChannelSetting* channels[2] = {&setting.left, &setting.right};
  for (Channel c : {kLeft, kRight}) {
    s.Freq[c] = channels[c]->freq;
    s.Amp[c] = channels[c]->amp;
    s.Wave[c] = channels[c]->wave;
    HarmonicsFromSliders(s, c, channels[c]->sliders);
  }
  s.SampleRate = setting.rate;
  s.SampleCount = setting.count;
  s.FormatMode = setting.mode;
  return ParamsFromSettings(s);
}

// Empty when the images are equal, else where they first differ.
inline std::string FirstDifference(const WaveImage& expected, const WaveImage& actual) {
  if (expected.size() != actual.size()) {
    return "sizes " + std::to_string(expected.size()) + " and " + std::to_string(actual.size());
  }
  for (size_t i = 0; i < expected.size(); ++i) {
    if (expected.data()[i] != actual.data()[i]) {
      const size_t sampleBytes = expected.format().bytesPerSample;
      const size_t sample = (i - WaveImage::kHeaderSize) / sampleBytes;
      return "byte " + std::to_string(i) + " (frame " +
             std::to_string(sample / expected.format().channels) + ", channel " +
             std::to_string(sample % expected.format().channels) + ")";
    }
  }
  return "";
}

// A frequency as a person can reach it: a whole number, a two-decimal value, a fraction of the
// rate, a negative or a tiny one.
inline double RandomFrequency(std::mt19937& random, int32_t rate) {
  std::uniform_real_distribution<double> logHz(std::log(0.01), std::log(60000.0));
  const double hz = std::exp(logHz(random));
  switch (random() % 6) {
    case 0:
      return std::round(hz);
    case 1:
      return std::round(hz * 100) / 100;
    case 2:
      return rate / static_cast<double>(1 + random() % 8) * (1 + random() % 3);
    case 3:
      return -std::round(hz * 100) / 100;
    case 4:
      return hz * 1e-3;
    default:
      return hz;
  }
}

inline ChannelSetting RandomChannel(std::mt19937& random, int32_t rate) {
  ChannelSetting channel;
  channel.freq = RandomFrequency(random, rate);
  const int centibels = -static_cast<int>(random() % 6000);
  channel.amp = random() % 4 == 0 ? kZeroDb : LevelAmp(std::to_string(centibels / 100.0));
  channel.wave = static_cast<TWaveKind>(random() % 4);
  for (int& position : channel.sliders) position = random() % 3 == 0 ? 0 : random() % 101;
  return channel;
}

}  // namespace sorvel::fast_render_test

// SPDX-License-Identifier: MIT
#include "cli/RenderOptions.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <sstream>

#include "panel/NumberText.h"
#include "panel/ToneSettings.h"

namespace sorvel {
namespace {

// Checks the option texts against what the window offers and carries them over into a
// HeadlessPanel. StaysInWindowGrammar only answers whether a command keeps to the window's
// choices, while ApplyOptions tests the values itself and fills the panel, one ApplyChannel call
// per side. A refusal travels up as the text built by Complaint, and nullopt means success. The
// channel helpers turn a zero-based index into the option names and the words used in messages.
const char* const kSideName[2] = {"l", "r"};

// Options the window has no control for: any of them takes the command to the test-signal path.
constexpr const char* kSignalOnlyOptions[] = {"--float",
                                              "--frames",
                                              "--a4",
                                              "--end-freq-l",
                                              "--end-freq-r",
                                              "--fade",
                                              "--dither",
                                              "--seed",
                                              "--preset",
                                              "--quiet",
                                              "--loop",
                                              "--levels",
                                              "--full-scale-volts",
                                              "--info",
                                              "--layout"};
// The same for the options of the measurement signals.
constexpr const char* kMeasurementOptions[] = {"--pre-silence", "--post-silence",     "--inverse",
                                               "--period",      "--tones-per-octave", "--phases"};

bool OneOf(const std::string& value, std::initializer_list<const char*> accepted) {
  for (const char* candidate : accepted) {
    if (value == candidate) return true;
  }
  return false;
}

// Exactly one button is set on success. The match is exact, so "Sine" gives nullopt.
std::optional<WaveButtons> ParseWave(const std::string& name) {
  WaveButtons buttons{false, false, false, false};
  if (name == "sine") {
    buttons.sine = true;
  } else if (name == "triangle") {
    buttons.triangle = true;
  } else if (name == "sawtooth") {
    buttons.sawtooth = true;
  } else if (name == "rectangle") {
    buttons.rectangle = true;
  } else {
    return std::nullopt;
  }
  return buttons;
}

// All four texts are checked before the first write, so a refused channel leaves its panel entries
// untouched. Frequency and level are parsed only as a test; the panel receives their text.
std::optional<std::string> ApplyChannel(const ChannelOptions& options, Channel c,
                                        HeadlessPanel& panel) {
  const std::string suffix = std::string("-") + kSideName[c];
  if (!ReadNumber(options.freq, '.')) {
    return Complaint("--freq" + suffix, "a decimal number of Hz such as 440 or 466.16",
                     options.freq);
  }
  if (!ReadNumber(options.level, '.')) {
    return Complaint("--level" + suffix, "a decimal number of dB such as -10 or -3.5",
                     options.level);
  }
  const auto wave = ParseWave(options.wave);
  if (!wave) {
    return Complaint("--wave" + suffix, "sine, triangle, sawtooth or rectangle", options.wave);
  }
  const auto sliders = ParseHarmonics(options.harmonics);
  if (!sliders) {
    return Complaint("--harmonics" + suffix, "ten comma-separated whole numbers from 0 to 100",
                     options.harmonics);
  }
  panel.freqText[c] = options.freq;
  panel.levelText[c] = options.level;
  panel.waveButtons[c] = *wave;
  panel.sliders[c] = *sliders;
  return std::nullopt;
}

}  // namespace

// For --bits with the value 12 this gives: --bits: accepts 8 or 16, not "12".
std::string Complaint(const std::string& option, const std::string& accepts,
                      const std::string& value) {
  return option + ": accepts " + accepts + ", not \"" + OneLine(value) + "\"";
}

// A line feed becomes a backslash and the letter n, which keeps a complaint on one line.
// Backslashes already in the text are not doubled, so the result is for display and cannot be
// turned back.
std::string OneLine(std::string text) {
  std::string shown;
  for (char c : text) {
    if (c == '\n' || c == '\r') {
      shown += c == '\n' ? "\\n" : "\\r";
    } else {
      shown += c;
    }
  }
  return shown;
}

// Index 0 gives "l" and 1 gives "r"; later channels are numbered from one, so index 2 gives "3",
// as in --freq-3.
std::string ChannelSuffix(int c) {
  return c < kChannelCount ? kSideName[c] : std::to_string(c + 1);
}

std::string ChannelName(int c) {
  if (c < kChannelCount) return c == 0 ? "left" : "right";
  return "channel " + std::to_string(c + 1);
}

std::vector<std::string> ChannelOptionNames(int c) {
  std::vector<std::string> names;
  for (const char* option : {"--freq-", "--end-freq-", "--level-", "--wave-", "--harmonics-"}) {
    names.push_back(option + ChannelSuffix(c));
  }
  return names;
}

bool ChannelGiven(const RenderOptions& options, int c) {
  return std::ranges::any_of(ChannelOptionNames(c),
                             [&](const std::string& name) { return options.Given(name); });
}

std::optional<SliderPositions> ParseHarmonics(const std::string& text) {
  SliderPositions positions{};
  std::stringstream stream(text);
  std::string item;
  size_t count = 0;
  while (std::getline(stream, item, ',')) {
    const auto value = ReadInteger(item);
    // The count test comes before the store below, so an item too many is refused instead of being
    // written past the end of the array.
    if (!value || *value > 100 || count == positions.size()) return std::nullopt;
    positions[count++] = *value;
  }
  // getline yields no empty item after a final comma, so ten numbers followed by a comma would
  // pass the count alone; the look at the last character refuses them. Too few items, such as
  // "1,2,3", fail on the count.
  if (count != positions.size() || text.empty() || text.back() == ',') return std::nullopt;
  return positions;
}

// Level and harmonics are not looked at here: a bad one can still get true, and it is ApplyChannel
// that refuses it.
bool StaysInWindowGrammar(const RenderOptions& options) {
  for (const char* option : kSignalOnlyOptions) {
    if (options.Given(option)) return false;
  }
  for (const char* option : kMeasurementOptions) {
    if (options.Given(option)) return false;
  }
  // Rates and bits are compared as text, not as numbers, so "044100" does not count as 44100.
  if (!OneOf(options.rate, {"22050", "44100"}) || !OneOf(options.bits, {"8", "16"})) return false;
  if (std::ranges::find(kPlayTimeItems, options.seconds) == kPlayTimeItems.end()) return false;
  // More channels than the window's two, or options for them, are the test signals' to handle.
  if (!OneOf(options.channels, {"1", "2"})) return false;
  for (int c = kChannelCount; c < kMaxChannels; ++c) {
    if (ChannelGiven(options, c)) return false;
  }
  for (int c = 0; c < kChannelCount; ++c) {
    const ChannelOptions& channel = options.channel[c];
    if (!ParseWave(channel.wave) || !ReadNumber(channel.freq, '.')) return false;
  }
  return true;
}

std::optional<std::string> ApplyOptions(const RenderOptions& options, HeadlessPanel& panel) {
  if (!OneOf(options.channels, {"1", "2"})) {
    return Complaint("--channels", "1 or 2", options.channels);
  }
  if (!OneOf(options.bits, {"8", "16"})) return Complaint("--bits", "8 or 16", options.bits);
  if (!OneOf(options.rate, {"22050", "44100"})) {
    return Complaint("--rate", "22050 or 44100", options.rate);
  }
  if (std::ranges::find(kPlayTimeItems, options.seconds) == kPlayTimeItems.end()) {
    return Complaint("--seconds", "1 to 10, 15 or 30", options.seconds);
  }
  // Both sides must be valid even when --channels is 1. A refusal on the right comes after the
  // left side has been written, so after a complaint the panel may be partly filled.
  for (Channel c : {kLeft, kRight}) {
    if (auto complaint = ApplyChannel(options.channel[c], c, panel)) return complaint;
  }
  // Reached only when every check has passed. The rate is one of two texts by now, so exactly one
  // of the two rate flags becomes true.
  panel.format.monoChecked = options.channels == "1";
  panel.format.eightBitChecked = options.bits == "8";
  panel.format.rate44100Checked = options.rate == "44100";
  panel.format.rate22050Checked = options.rate == "22050";
  panel.format.playTimeText = options.seconds;
  return std::nullopt;
}

}  // namespace sorvel

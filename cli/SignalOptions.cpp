// SPDX-License-Identifier: MIT
#include "cli/SignalOptions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "cli/ChannelId.h"
#include "cli/DecimalCount.h"
#include "cli/NoteName.h"
#include "io/ChannelLayout.h"
#include "io/StreamFormat.h"
#include "panel/NumberText.h"
#include "panel/ToneSettings.h"

namespace sorvel {
namespace {

using Refusal = std::string;
constexpr uint64_t kMaxFrames = std::numeric_limits<int64_t>::max();
// A line-up signal: every channel gets it, and the options it sets may not be given beside it.
struct Preset {
  const char* name;
  const char* wave;
  const char* freq;
  const char* endFreq;
  const char* level;
  const char* fadeMs;
};
constexpr Preset kPresets[] = {
    {"ebu", "sine", "1000", "", "-18", "0"},
    {"smpte", "sine", "1000", "", "-20", "0"},
    {"pink", "pink", "440", "", "-20", "0"},
    {"sweep", "exp-sweep", "20", "20000", "-6", "10"},
};
// Channel identification plays the pink preset's noise, whatever that preset is, in turn.
constexpr const char* kChannelIdPreset = "channel-id";
constexpr const char* kChannelIdSource = "pink";
// The sweep preset runs to this frequency, which the rate must carry.
constexpr uint32_t kSweepPresetTop = 20000;

struct WaveName {
  const char* name;
  SignalKind kind;
  int32_t wave;
};
constexpr WaveName kWaves[] = {
    {"sine", SignalKind::kTone, wkSin},          {"triangle", SignalKind::kTone, wkTri},
    {"sawtooth", SignalKind::kTone, wkNok},      {"rectangle", SignalKind::kTone, wkRec},
    {"exp-sweep", SignalKind::kExpSweep, wkSin}, {"lin-sweep", SignalKind::kLinearSweep, wkSin},
    {"white", SignalKind::kWhiteNoise, wkSin},   {"pink", SignalKind::kPinkNoise, wkSin},
};

bool IsSweep(SignalKind kind) {
  return kind == SignalKind::kExpSweep || kind == SignalKind::kLinearSweep;
}

bool IsNoise(SignalKind kind) {
  return kind == SignalKind::kWhiteNoise || kind == SignalKind::kPinkNoise;
}

// Fills in a preset: its signal on both channels, the format's line-up defaults where the user
// gave none.
std::optional<Refusal> ApplyPreset(RenderOptions& o) {
  const bool channelId = o.preset == kChannelIdPreset;
  const std::string source = channelId ? kChannelIdSource : o.preset;
  const Preset* preset = nullptr;
  for (const Preset& candidate : kPresets) {
    if (source == candidate.name) preset = &candidate;
  }
  if (!preset) return Complaint("--preset", "ebu, smpte, pink, sweep or channel-id", o.preset);
  std::vector<std::string> sets = {"--fade"};
  if (channelId) sets.insert(sets.end(), {"--seconds", "--frames"});
  for (int c = 0; c < kMaxChannels; ++c) {
    for (const std::string& name : ChannelOptionNames(c)) sets.push_back(name);
  }
  for (const std::string& option : sets) {
    if (o.Given(option)) {
      return option + ": is set by --preset " + o.preset + "; give one or the other";
    }
  }
  if (!o.Given("--rate")) o.rate = "48000";
  if (!o.Given("--bits")) o.bits = "24";
  if (!o.Given("--channels") && !o.Given("--layout")) o.channels = "2";
  if (!o.Given("--seconds")) o.seconds = "10";
  for (ChannelOptions& channel : o.channel) {
    channel = ChannelOptions{};
    channel.wave = preset->wave;
    channel.freq = preset->freq;
    channel.endFreq = preset->endFreq;
    channel.level = preset->level;
  }
  o.fade = preset->fadeMs;
  return std::nullopt;
}

// The frequency a text names: a note name, or Hz read and shown as the window's field does.
std::optional<double> ReadFrequency(const std::string& text, long double a4) {
  if (LooksLikeNoteName(text)) return NoteFrequency(text, a4);
  if (!ReadNumber(text, '.')) return std::nullopt;
  ToneSettings s;
  FrequenciesFromText(s, text, text, '.');
  return s.Freq[kLeft];
}

// The amplitude the window builds a level text at: 10^(dB/20) clamped to 1, read back from the
// text the level field is rewritten with.
double WindowAmplitude(const std::string& decibels) {
  ToneSettings s;
  LevelsFromText(s, decibels, decibels, '.');
  if (const auto shown = LevelText(s.Amp[kLeft], '.')) LevelsFromText(s, *shown, *shown, '.');
  return s.Amp[kLeft];
}

// The channel count and layout: --layout sets both, --channels the count in its standard layout.
std::optional<Refusal> ReadChannels(const RenderOptions& o, StreamFormat& format) {
  const auto channels = ReadCount(o.channels, kMaxChannels);
  if (!channels || *channels == 0) return Complaint("--channels", "1 to 8", o.channels);
  format.channels = static_cast<int>(*channels);
  if (!o.Given("--layout")) return std::nullopt;
  const auto layout = FindChannelLayout(o.layout);
  if (!layout) {
    return Complaint("--layout", "mono, stereo, 2.1, quad, 5.1, 5.1-side or 7.1", o.layout);
  }
  if (o.Given("--channels") && layout->channels != format.channels) {
    return "--layout: " + o.layout + " has " + std::to_string(layout->channels) +
           " channels, not the " + o.channels + " of --channels";
  }
  format.channels = layout->channels;
  format.channelMask = layout->mask == StandardChannelMask(layout->channels) ? 0 : layout->mask;
  return std::nullopt;
}

std::optional<Refusal> ReadFormat(const RenderOptions& o, StreamFormat& format) {
  if (auto refusal = ReadChannels(o, format)) return refusal;

  const auto rate = ReadCount(o.rate, kMaxStreamRate);
  if (!rate || *rate < static_cast<uint64_t>(kMinStreamRate)) {
    return Complaint("--rate", "a whole number of frames per second from 8000 to 384000", o.rate);
  }
  format.rate = static_cast<int32_t>(*rate);

  if (o.floatSamples) {
    if (o.Given("--bits") && o.bits != "32") {
      return Complaint("--bits", "only 32 with --float, which stores 32-bit samples", o.bits);
    }
    format.encoding = SampleEncoding::kFloat32;
  } else if (o.bits == "8") {
    format.encoding = SampleEncoding::kUnsigned8;
  } else if (o.bits == "16") {
    format.encoding = SampleEncoding::kSigned16;
  } else if (o.bits == "24") {
    format.encoding = SampleEncoding::kSigned24;
  } else if (o.bits == "32") {
    format.encoding = SampleEncoding::kSigned32;
  } else {
    return Complaint("--bits", "8, 16, 24 or 32", o.bits);
  }
  return std::nullopt;
}

std::optional<Refusal> ReadDuration(const RenderOptions& o, StreamFormat& format) {
  if (o.Given("--frames")) {
    if (o.Given("--seconds")) return Refusal("--frames: give either --frames or --seconds");
    const auto frames = ReadCount(o.frames, kMaxFrames);
    if (!frames || *frames == 0) {
      return Complaint("--frames", "a whole number of frames from 1 to 9223372036854775807",
                       o.frames);
    }
    format.frames = static_cast<int64_t>(*frames);
    return std::nullopt;
  }
  const auto frames = ScaledDecimal(o.seconds, static_cast<uint32_t>(format.rate), 0, kMaxFrames);
  if (!frames) {
    if (ScaledDecimal(o.seconds, 0, 0, 0)) {
      return "--seconds: \"" + o.seconds + "\" is more frames than a stream can count";
    }
    return Complaint("--seconds", "a positive decimal number of seconds such as 10 or 2.5",
                     o.seconds);
  }
  if (*frames == 0) {
    return "--seconds: \"" + o.seconds + "\" is less than one frame at " + o.rate + " Hz";
  }
  format.frames = static_cast<int64_t>(*frames);
  return std::nullopt;
}

std::optional<Refusal> ReadChannel(const ChannelOptions& options, int c, long double a4,
                                   const RenderOptions& o, ChannelSignal& signal) {
  const std::string side = "-" + ChannelSuffix(c);
  const WaveName* wave = nullptr;
  for (const WaveName& candidate : kWaves) {
    if (options.wave == candidate.name) wave = &candidate;
  }
  if (!wave) {
    return Complaint("--wave" + side,
                     "sine, triangle, sawtooth, rectangle, exp-sweep, lin-sweep, white or pink",
                     options.wave);
  }
  signal.kind = wave->kind;
  signal.wave = wave->wave;

  const char* const kFrequencyForms =
      "Hz such as 440 or 466.16, or a note such as A4, C#5, Bb3 or A4+15c";
  if (IsNoise(signal.kind)) {
    if (o.Given("--freq" + side)) return "--freq" + side + ": noise has no frequency";
  } else {
    const auto freq = ReadFrequency(options.freq, a4);
    if (!freq) return Complaint("--freq" + side, kFrequencyForms, options.freq);
    signal.freq = *freq;
  }
  if (IsSweep(signal.kind)) {
    if (options.endFreq.empty()) return "--end-freq" + side + ": a sweep needs its end frequency";
    const auto end = ReadFrequency(options.endFreq, a4);
    if (!end) return Complaint("--end-freq" + side, kFrequencyForms, options.endFreq);
    signal.endFreq = *end;
  } else if (o.Given("--end-freq" + side)) {
    return "--end-freq" + side + ": only a sweep has an end frequency";
  }
  if (signal.kind == SignalKind::kExpSweep) {
    if (!(signal.freq > 0)) {
      return Complaint("--freq" + side, "a start above 0 Hz for an exponential sweep",
                       options.freq);
    }
    if (!(signal.endFreq > 0) || signal.endFreq == signal.freq) {
      return Complaint("--end-freq" + side,
                       "an end above 0 Hz and apart from the start for an exponential sweep",
                       options.endFreq);
    }
  }

  if (!ReadNumber(options.level, '.')) {
    return Complaint("--level" + side, "a decimal number of dB such as -10 or -3.5", options.level);
  }
  signal.amp = WindowAmplitude(options.level);

  if (signal.kind != SignalKind::kTone && o.Given("--harmonics" + side)) {
    return "--harmonics" + side + ": only a tone has harmonics";
  }
  const auto sliders = ParseHarmonics(options.harmonics);
  if (!sliders) {
    return Complaint("--harmonics" + side, "ten comma-separated whole numbers from 0 to 100",
                     options.harmonics);
  }
  ToneSettings s;
  HarmonicsFromSliders(s, kLeft, *sliders);
  signal.harm = s.Harm[kLeft];
  return std::nullopt;
}

// Every channel's signal. Mono and stereo are the window's: a channel not set plays its default
// tone. Beyond two channels a channel that neither its options nor a preset set is silent, so
// that a speaker nobody asked for stays quiet rather than surprise with a tone (an LFE fed
// 440 Hz, say).
std::optional<Refusal> ReadChannelSignals(const RenderOptions& o, long double a4,
                                          TestSignal& testSignal) {
  const int channels = testSignal.format.channels;
  for (int c = kChannelCount; c < kMaxChannels; ++c) {
    if (c < channels || !ChannelGiven(o, c)) continue;
    for (const std::string& name : ChannelOptionNames(c)) {
      if (o.Given(name)) {
        return name + ": channel " + std::to_string(c + 1) + " is not in a layout of " +
               std::to_string(channels) + (channels == 1 ? " channel" : " channels");
      }
    }
  }
  for (int c = 0; c < std::max(channels, kChannelCount); ++c) {
    if (channels > kChannelCount && !o.Given("--preset") && !ChannelGiven(o, c)) {
      testSignal.channel[c].kind = SignalKind::kSilence;
      continue;
    }
    if (auto refusal = ReadChannel(o.channel[c], c, a4, o, testSignal.channel[c])) return refusal;
  }
  return std::nullopt;
}

std::optional<Refusal> ReadFinish(const RenderOptions& o, TestSignal& testSignal) {
  const auto fade =
      ScaledDecimal(o.fade, static_cast<uint32_t>(testSignal.format.rate), 3, kMaxFrames);
  if (!fade) {
    return Complaint("--fade", "a decimal number of milliseconds such as 10 or 2.5", o.fade);
  }
  if (*fade > static_cast<uint64_t>(testSignal.format.frames) / 2) {
    return "--fade: two fades of " + std::to_string(*fade) + " frames do not fit in " +
           std::to_string(testSignal.format.frames) + " frames";
  }
  testSignal.fadeFrames = static_cast<int64_t>(*fade);

  if (o.dither != "none" && o.dither != "tpdf")
    return Complaint("--dither", "none or tpdf", o.dither);
  testSignal.tpdfDither = o.dither == "tpdf";
  if (testSignal.tpdfDither && testSignal.format.encoding == SampleEncoding::kFloat32) {
    return Refusal("--dither: tpdf is for integer samples; --float needs none");
  }

  const auto seed = ReadCount(o.seed, std::numeric_limits<uint64_t>::max());
  if (!seed) return Complaint("--seed", "a whole number from 0 to 18446744073709551615", o.seed);
  testSignal.seed = *seed;
  return std::nullopt;
}

}  // namespace

std::variant<TestSignal, std::string> BuildTestSignal(const RenderOptions& options) {
  RenderOptions o = options;
  if (o.Given("--preset")) {
    if (auto refusal = ApplyPreset(o)) return *refusal;
  }
  TestSignal testSignal;
  if (auto refusal = ReadFormat(o, testSignal.format)) return *refusal;
  if (o.preset == "sweep" && static_cast<uint32_t>(testSignal.format.rate) <= 2 * kSweepPresetTop) {
    return Complaint("--rate", "a rate above 40000 with --preset sweep, which runs to 20 kHz",
                     o.rate);
  }
  if (auto refusal = ReadDuration(o, testSignal.format)) return *refusal;

  const auto a4 = ReadNumber(o.a4, '.');
  if (!a4 || !(*a4 > 0))
    return Complaint("--a4", "a positive number of Hz such as 440 or 432", o.a4);
  if (auto refusal = ReadChannelSignals(o, *a4, testSignal)) return *refusal;
  if (auto refusal = ReadFinish(o, testSignal)) return *refusal;
  if (o.preset == kChannelIdPreset) MakeChannelId(testSignal);
  return testSignal;
}

std::string DurationOption(const RenderOptions& options) {
  return options.Given("--frames") ? "--frames" : "--seconds";
}

}  // namespace sorvel

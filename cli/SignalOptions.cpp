// SPDX-License-Identifier: MIT
#include "cli/SignalOptions.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "cli/BurstOptions.h"
#include "cli/ChannelId.h"
#include "cli/DecimalCount.h"
#include "cli/NoteName.h"
#include "cli/PeriodicOptions.h"
#include "cli/SweepSilenceOptions.h"
#include "io/ChannelLayout.h"
#include "io/StreamFormat.h"
#include "panel/NumberText.h"
#include "panel/ToneSettings.h"
#include "synth/testsignal/SignalSources.h"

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
  uint32_t top = 0;  // Hz of its highest component, which the rate must carry; 0 for noise
  // The composites: their kind, and kTwoTone's second sine (Hz, amplitude over the first's).
  SignalKind composite = SignalKind::kTone;
  double secondFreq = 0, secondWeight = 0;
};
constexpr Preset kPresets[] = {
    {"ebu", "sine", "1000", "", "-18", "0", 1000},
    {"smpte", "sine", "1000", "", "-20", "0", 1000},
    {"pink", "pink", "440", "", "-20", "0"},
    {"sweep", "exp-sweep", "20", "20000", "-6", "10", 20000},
    // Intermodulation: SMPTE RP 120 and DIN 45403, a low tone 4 : 1 over a high one; the CCIF
    // twin tone of IEC 60268-3, 1 : 1.
    {"smpte-imd", "sine", "60", "", "-6", "0", 7000, SignalKind::kTwoTone, 7000, 0.25},
    {"din-imd", "sine", "250", "", "-6", "0", 8000, SignalKind::kTwoTone, 8000, 0.25},
    {"ccif", "sine", "19000", "", "-6", "0", 20000, SignalKind::kTwoTone, 20000, 1},
    // The jitter test of J. Dunn (AES preprint 3361, 1992): fixed samples, no level of its own.
    {"jtest", "sine", "0", "", "0", "0", 0, SignalKind::kJTest},
    // Polarity: 200 Hz with its second harmonic in phase, faded so it starts without a click.
    {"polarity", "sine", "200", "", "-6", "10", 400, SignalKind::kPolarity},
    // Tone bursts of CEA-2010 at one third-octave centre from 20 to 200 Hz (63 Hz unless
    // --freq-l names another).
    {kBurstPresetName, "tone-burst", "63", "", "0", "0", 200},
};
const char* const kPresetNames =
    "ebu, smpte, pink, sweep, smpte-imd, din-imd, ccif, jtest, polarity, cea-2010 or channel-id";
// Channel identification plays the pink preset's noise, whatever that preset is, in turn.
constexpr const char* kChannelIdPreset = "channel-id";
constexpr const char* kChannelIdSource = "pink";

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
// The signals of measurement software and analyzers.
constexpr WaveName kMeasurementWaves[] = {
    {"sync-sweep", SignalKind::kSyncSweep, wkSin},
    {"multitone", SignalKind::kMultitone, wkSin},
    {"octave-noise", SignalKind::kPeriodicPink, wkSin},
    {"third-octave-noise", SignalKind::kPeriodicPink, wkSin},
    {"tone-burst", SignalKind::kToneBurst, wkSin},
};

bool IsSweep(SignalKind kind) {
  return kind == SignalKind::kExpSweep || kind == SignalKind::kLinearSweep ||
         kind == SignalKind::kSyncSweep;
}

bool IsNoise(SignalKind kind) {
  return kind == SignalKind::kWhiteNoise || kind == SignalKind::kPinkNoise;
}

// A frequency as a warning shows it: the shortest decimal that reads back as the same double.
std::string DecimalText(double hz) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, hz).ptr;
  return std::string(text, end);
}

// Fills in a preset: its signal on both channels, the format's line-up defaults where the user
// gave none.
const Preset* FindPreset(const std::string& name) {
  for (const Preset& candidate : kPresets) {
    if (name == candidate.name) return &candidate;
  }
  return nullptr;
}

std::optional<Refusal> ApplyPreset(RenderOptions& o) {
  const bool channelId = o.preset == kChannelIdPreset;
  const Preset* preset = FindPreset(channelId ? kChannelIdSource : o.preset);
  if (!preset) return Complaint("--preset", kPresetNames, o.preset);
  // The bursts take their centre from --freq-l.
  const bool takesCentre = o.preset == kBurstPresetName && o.Given("--freq-l");
  const std::string centre = o.channel[0].freq;
  std::vector<std::string> sets = {"--fade"};
  if (channelId) sets.insert(sets.end(), {"--seconds", "--frames"});
  for (int c = 0; c < kMaxChannels; ++c) {
    for (const std::string& name : ChannelOptionNames(c)) sets.push_back(name);
  }
  for (const std::string& option : sets) {
    if (o.Given(option) && !(takesCentre && option == "--freq-l")) {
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
    channel.freq = takesCentre ? centre : preset->freq;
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

// The voltage units a level may be given in, and the RMS voltage of their 0.
struct VoltageUnit {
  const char* suffix;
  bool decibels;
  long double reference;  // Vrms of 0 dB, or 1 for Vrms itself
};
constexpr VoltageUnit kVoltageUnits[] = {
    {"dBu", true, 0.774596669241483377035853079956479922L},  // sqrt(0.6): 1 mW into 600 ohms
    {"dBV", true, 1.0L},
    {"Vrms", false, 1.0L},
};

// A channel's level: dB of full scale as the window reads it, or a voltage against the
// calibration. A voltage v Vrms gives amp = v / V (V the RMS voltage of a full-scale sine): the
// peak of a tone or sweep whose sine has the RMS v, or the AES17 RMS of noise equal to v, the same
// ratio in both conventions since AES17 reads a sine's RMS as its peak.
std::optional<Refusal> ReadLevel(const std::string& text, const std::string& option,
                                 const RenderOptions& o, double& amp) {
  for (const VoltageUnit& unit : kVoltageUnits) {
    if (!text.ends_with(unit.suffix)) continue;
    const std::string number = text.substr(0, text.size() - std::strlen(unit.suffix));
    if (!o.Given("--full-scale-volts")) {
      return option + ": \"" + text + "\" needs --full-scale-volts, the voltage of full scale";
    }
    const auto volts = ReadNumber(o.fullScaleVolts, '.');
    if (!volts || !(*volts > 0) || !std::isfinite(*volts)) {
      return Complaint("--full-scale-volts", "a positive number of volts such as 1.228",
                       o.fullScaleVolts);
    }
    const auto value = ReadNumber(number, '.');
    if (!value || (!unit.decibels && !(*value > 0))) {
      return Complaint(option,
                       std::string("a number of ") + unit.suffix +
                           " such as 4dBu, -10dBV "
                           "or 1.228Vrms",
                       text);
    }
    const long double rms = unit.decibels ? unit.reference * std::pow(10.0L, *value / 20) : *value;
    const long double ratio = rms / *volts;
    if (!(ratio <= 1)) return option + ": \"" + text + "\" is above full scale";
    amp = static_cast<double>(ratio);
    return std::nullopt;
  }
  if (!ReadNumber(text, '.')) {
    return Complaint(option,
                     "a decimal number of dB such as -10 or -3.5, or with "
                     "--full-scale-volts dBu, dBV or Vrms such as 4dBu",
                     text);
  }
  amp = WindowAmplitude(text);
  return std::nullopt;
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
  for (std::span<const WaveName> table :
       {std::span<const WaveName>(kWaves), std::span<const WaveName>(kMeasurementWaves)}) {
    for (const WaveName& candidate : table) {
      if (options.wave == candidate.name) wave = &candidate;
    }
  }
  if (!wave) {
    return Complaint(
        "--wave" + side,
        "sine, triangle, sawtooth, rectangle, exp-sweep, lin-sweep, sync-sweep, white, "
        "pink, multitone, octave-noise, third-octave-noise or tone-burst",
        options.wave);
  }
  signal.kind = wave->kind;
  signal.wave = wave->wave;

  const char* const kFrequencyForms =
      "Hz such as 440 or 466.16, or a note such as A4, C#5, Bb3 or A4+15c";
  const bool band = TakesBand(signal.kind, o);
  if (signal.kind == SignalKind::kMultitone && !band) {
    return std::string("--period: a multitone needs the period it repeats on");
  }
  if (band) {
    for (const auto& [option, text, field] :
         {std::tuple("--freq", &options.freq, &signal.freq),
          std::tuple("--end-freq", &options.endFreq, &signal.endFreq)}) {
      if (!o.Given(option + side)) continue;
      const auto freq = ReadFrequency(*text, a4);
      if (!freq) return Complaint(option + side, kFrequencyForms, *text);
      *field = *freq;
    }
  } else if (IsNoise(signal.kind)) {
    if (o.Given("--freq" + side)) return "--freq" + side + ": noise has no frequency";
  } else {
    const auto freq = ReadFrequency(options.freq, a4);
    if (!freq) return Complaint("--freq" + side, kFrequencyForms, options.freq);
    signal.freq = *freq;
    // A negative frequency would only invert the wave; whoever types one meant something else.
    if (signal.freq < 0) return Complaint("--freq" + side, "0 Hz or more", options.freq);
    // A triangle, sawtooth or rectangle at 0 Hz has no period: it would be a constant offset.
    if (signal.kind == SignalKind::kTone && signal.wave != wkSin && signal.freq == 0) {
      return Complaint("--freq" + side, "a frequency above 0 Hz for a shaped wave", options.freq);
    }
  }
  if (IsSweep(signal.kind)) {
    if (options.endFreq.empty()) return "--end-freq" + side + ": a sweep needs its end frequency";
    const auto end = ReadFrequency(options.endFreq, a4);
    if (!end) return Complaint("--end-freq" + side, kFrequencyForms, options.endFreq);
    signal.endFreq = *end;
    if (signal.endFreq < 0) return Complaint("--end-freq" + side, "0 Hz or more", options.endFreq);
  } else if (o.Given("--end-freq" + side) && !band) {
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

  if (signal.kind == SignalKind::kSyncSweep &&
      (!(signal.freq > 0) || !(signal.endFreq > signal.freq))) {
    return Complaint(signal.freq > 0 ? "--end-freq" + side : "--freq" + side,
                     "a start above 0 Hz and an end above the start for a synchronized sweep, "
                     "which rises",
                     signal.freq > 0 ? options.endFreq : options.freq);
  }

  if (auto refusal = ReadLevel(options.level, "--level" + side, o, signal.amp)) return *refusal;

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
  if (*fade == 0 && ReadNumber(o.fade, '.').value_or(0) > 0) {
    return "--fade: \"" + o.fade + "\" is less than one frame at " + o.rate + " Hz";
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

// Turns both channels, read as the preset's first sine, into its composite signal.
std::optional<Refusal> MakeComposite(const Preset& preset, TestSignal& testSignal) {
  if (preset.composite == SignalKind::kJTest) {
    // The pattern is its exact samples: anything that moves one of them defeats it.
    if (testSignal.format.encoding == SampleEncoding::kFloat32) {
      return Refusal("--float: --preset jtest is a pattern of integer samples; give --bits");
    }
    if (testSignal.tpdfDither) {
      return Refusal("--dither: --preset jtest is exact samples; dither would change them");
    }
  }
  for (ChannelSignal& signal : testSignal.channel) {
    signal.kind = preset.composite;
    signal.secondFreq = preset.secondFreq;
    signal.secondWeight = preset.secondWeight;
    if (preset.composite == SignalKind::kJTest) signal.amp = 1;
  }
  return std::nullopt;
}

// Frequencies past half the rate alias to others; legal (the window's own formats render them),
// but rarely meant.
void WarnAboveHalfRate(const TestSignal& testSignal, int c, std::vector<std::string>& warnings) {
  const ChannelSignal& signal = testSignal.channel[c];
  const double half = testSignal.format.rate / 2.0;
  const std::string side = "-" + ChannelSuffix(c);
  const auto warn = [&](const std::string& option, double hz) {
    if (hz > half) {
      warnings.push_back(option + side + ": " + DecimalText(hz) + " Hz is above half the rate (" +
                         DecimalText(half) + " Hz) and aliases");
    }
  };
  if (IsNoise(signal.kind)) return;
  warn("--freq", signal.freq);
  if (IsSweep(signal.kind)) warn("--end-freq", signal.endFreq);
}

// Checks what needs the whole signal: the phases of sweeps, the warnings.
std::optional<Refusal> CheckSignal(const RenderOptions& o, const TestSignal& testSignal,
                                   std::vector<std::string>& warnings) {
  if (o.Given("--full-scale-volts")) {
    const auto volts = ReadNumber(o.fullScaleVolts, '.');
    if (!volts || !(*volts > 0) || !std::isfinite(*volts)) {
      return Complaint("--full-scale-volts", "a positive number of volts such as 1.228",
                       o.fullScaleVolts);
    }
  }
  bool anyNote = false;
  for (int c = 0; c < testSignal.format.channels; ++c) {
    const ChannelSignal& signal = testSignal.channel[c];
    const std::string side = "-" + ChannelSuffix(c);
    if (IsSweep(signal.kind) &&
        !SweepIsComputable(signal, testSignal.format.rate, testSignal.format.frames)) {
      return "--end-freq" + side + ": the phase of a sweep from " + DecimalText(signal.freq) +
             " to " + DecimalText(signal.endFreq) + " Hz over this duration cannot be computed";
    }
    if (!std::isfinite(signal.freq * 2 * std::numbers::pi / testSignal.format.rate)) {
      return "--freq" + side + ": the phase of a tone of " + DecimalText(signal.freq) +
             " Hz cannot be computed";
    }
    WarnAboveHalfRate(testSignal, c, warnings);
    anyNote =
        anyNote || LooksLikeNoteName(o.channel[c].freq) || LooksLikeNoteName(o.channel[c].endFreq);
  }
  if (o.Given("--a4") && !anyNote) {
    warnings.push_back("--a4: no frequency is given as a note name, so it changes nothing");
  }
  return std::nullopt;
}

}  // namespace

std::variant<TestSignal, std::string> BuildTestSignal(const RenderOptions& options,
                                                      std::vector<std::string>* warnings) {
  RenderOptions o = options;
  if (o.Given("--preset")) {
    if (auto refusal = ApplyPreset(o)) return *refusal;
  }
  TestSignal testSignal;
  if (auto refusal = ReadFormat(o, testSignal.format)) return *refusal;
  const Preset* preset = o.Given("--preset") ? FindPreset(o.preset) : nullptr;
  if (preset && static_cast<uint32_t>(testSignal.format.rate) <= 2 * preset->top) {
    return Complaint("--rate",
                     "a rate above " + std::to_string(2 * preset->top) + " with --preset " +
                         o.preset + ", which reaches " + std::to_string(preset->top) + " Hz",
                     o.rate);
  }
  if (auto refusal = ReadDuration(o, testSignal.format)) return *refusal;

  const auto a4 = ReadNumber(o.a4, '.');
  if (!a4 || !(*a4 > 0))
    return Complaint("--a4", "a positive number of Hz such as 440 or 432", o.a4);
  if (auto refusal = ReadChannelSignals(o, *a4, testSignal)) return *refusal;
  if (auto refusal = ResolveSyncSweeps(o, testSignal)) return *refusal;
  if (auto refusal = ReadBursts(o, testSignal)) return *refusal;
  if (auto refusal = ReadFinish(o, testSignal)) return *refusal;
  if (o.preset == kChannelIdPreset) MakeChannelId(testSignal);
  if (auto refusal = ReadPeriodic(o, testSignal)) return *refusal;
  if (auto refusal = ReadSilencesAndInverse(o, testSignal)) return *refusal;
  if (preset && preset->composite != SignalKind::kTone) {
    if (auto refusal = MakeComposite(*preset, testSignal)) return *refusal;
  }
  std::vector<std::string> found;
  if (auto refusal = CheckSignal(o, testSignal, found)) return *refusal;
  if (warnings) *warnings = std::move(found);
  return testSignal;
}

std::string DurationOption(const RenderOptions& options) {
  return options.Given("--frames") ? "--frames" : "--seconds";
}

}  // namespace sorvel

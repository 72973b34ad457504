// SPDX-License-Identifier: MIT
#include "cli/PeriodicOptions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "cli/DecimalCount.h"
#include "cli/SignalOptions.h"
#include "panel/NumberText.h"
#include "synth/testsignal/Periodic.h"

namespace sorvel {
namespace {

// "1 bin", "2 bins".
std::string Counted(int64_t count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// A multitone's default band, in Hz, within 1 .. N / 2.
constexpr double kMultitoneLow = 20, kMultitoneHigh = 20000;

// The whole number of cycles in `period` frames nearest to `hz`: 1000 Hz over 4096 frames at 44100
// Hz is 92.88, so bin 93. Values beyond 2^62 and NaN fail the range test and become -1, because
// converting them to int64_t would be undefined; OutsideBins then refuses -1 like any bin below 1.
int64_t BinOf(double hz, int64_t period, int32_t rate) {
  const long double bin = std::nearbyint(static_cast<long double>(hz) * period / rate);
  return bin >= -0x1p62L && bin <= 0x1p62L ? static_cast<int64_t>(bin) : -1;
}

// Ten significant digits without trailing zeros: 1000 prints as "1000", 44100 / 4096 as
// "10.76660156".
std::string Hz(long double hz) {
  char text[48];
  std::snprintf(text, sizeof text, "%.10Lg", hz);
  return text;
}

// Gives the refusal for a bin outside 1 to period / 2, or nullopt when it fits. Bin 0 is refused
// because it is a constant, not a vibration. The message also gives the limits in Hz, from one
// cycle per period to half the sample rate.
std::optional<std::string> OutsideBins(const std::string& option, double hz, int64_t bin,
                                       int64_t period, int32_t rate) {
  if (bin >= 1 && bin <= period / 2) return std::nullopt;
  return option + ": " + Hz(hz) + " Hz is bin " + std::to_string(bin) + " of a period of " +
         std::to_string(period) + " frames, outside bins 1 to " + std::to_string(period / 2) +
         " (" + Hz(static_cast<long double>(rate) / period) + " to " + Hz(rate / 2.0L) + " Hz)";
}

// The band of a noise or multitone channel, from its frequencies where given.
std::optional<std::string> ReadBand(const RenderOptions& o, const std::string& side, int64_t period,
                                    int32_t rate, ChannelSignal& s) {
  const bool multitone = s.kind == SignalKind::kMultitone;
  // The lower bound of 1 matters for short periods: 20 Hz over 1024 frames at 44100 Hz rounds to
  // bin 0.
  s.lowBin = multitone ? std::max<int64_t>(1, BinOf(kMultitoneLow, period, rate)) : 1;
  // The cap matters at low rates: at 8000 Hz with 8000 frames, 20000 Hz would be bin 20000, but
  // the last usable one is 4000.
  s.highBin = multitone ? std::min(period / 2, BinOf(kMultitoneHigh, period, rate)) : period / 2;
  // A frequency the user gave is refused when it falls outside the bins, never moved to the
  // nearest limit as the defaults are.
  if (o.Given("--freq" + side)) {
    s.lowBin = BinOf(s.freq, period, rate);
    if (auto refusal = OutsideBins("--freq" + side, s.freq, s.lowBin, period, rate)) return refusal;
  }
  if (o.Given("--end-freq" + side)) {
    s.highBin = BinOf(s.endFreq, period, rate);
    if (auto refusal = OutsideBins("--end-freq" + side, s.endFreq, s.highBin, period, rate)) {
      return refusal;
    }
  }
  // Checked after both ends are settled, so it also catches a given start above a default end,
  // such as a multitone from 21000 Hz with no --end-freq. Equal ends are accepted as a band of one
  // bin.
  if (s.lowBin > s.highBin) {
    return "--end-freq" + side + ": the band ends on bin " + std::to_string(s.highBin) +
           ", below its start, bin " + std::to_string(s.lowBin);
  }
  // From here on the band is held by lowBin and highBin alone.
  s.freq = s.endFreq = 0;
  return std::nullopt;
}

// Bands per octave of the band-noise waves: 1 or 3, else 0.
int BandsPerOctave(const std::string& wave) {
  return wave == "octave-noise" ? 1 : wave == "third-octave-noise" ? 3 : 0;
}

// The default period of band noise: the smallest power of two of at least a second, so that the
// narrowest band, a third of an octave at 20 Hz, spans a few bins.
int64_t BandPeriod(int32_t rate) {
  // 44100 Hz gives 65536 frames. The second condition stops the doubling at the longest period, so
  // that ReadPeriodic accepts its own default.
  int64_t n = 2;
  while (n < rate && n < kMaxPeriodFrames) n *= 2;
  return n;
}

// Octave or third-octave band noise: the bins between the IEC 61260-1 base-10 band edges of the
// mid-band frequency nearest --freq (1000 Hz if not given), G = 10^(3/10):
// fm = 1000 G^(x/b), edges fm G^(-1/2b) and fm G^(1/2b), x the nearest whole number.
std::optional<std::string> ReadBandNoise(const RenderOptions& o, const std::string& side, int b,
                                         int64_t period, int32_t rate, ChannelSignal& s) {
  const long double g = std::pow(10.0L, 0.3L);
  const long double asked = o.Given("--freq" + side) ? s.freq : 1000;
  // The logarithm below needs a positive argument; written as a negation, the test refuses NaN
  // too.
  if (!(asked > 0)) return Complaint("--freq" + side, "a mid-band frequency above 0 Hz", Hz(asked));
  // For third octaves (b = 3) and 440 Hz, x is -3.57 rounded to -4, which gives a mid-band
  // frequency of 398.1 Hz and edges of 354.8 and 446.7 Hz.
  const long double x = std::nearbyint(b * std::log(asked / 1000) / std::log(g));
  const long double mid = 1000 * std::pow(g, x / b);
  const long double low = mid * std::pow(g, -0.5L / b), high = mid * std::pow(g, 0.5L / b);
  // Rounding inwards, up here and down for the high edge, keeps only bins that lie within the
  // band. The 398.1 Hz third octave over 65536 frames at 44100 Hz runs from 527.28 to 663.81, so
  // bins 528 to 663.
  s.lowBin = static_cast<int64_t>(std::ceil(low * period / rate));
  s.highBin =
      static_cast<int64_t>(std::min<long double>(std::floor(high * period / rate), 0x1p62L));
  // The low bin passes the high one when the band falls between two bins: a third octave at 20 Hz
  // over 1024 frames at 44100 Hz spans 0.41 to 0.52, which rounds to 1 and 0.
  if (s.lowBin < 1 || s.highBin > period / 2 || s.lowBin > s.highBin) {
    return "--freq" + side + ": the band of " + Hz(mid) + " Hz (" + Hz(low) + " to " + Hz(high) +
           " Hz) holds no bins within 1 to " + std::to_string(period / 2) + " of a period of " +
           std::to_string(period) + " frames";
  }
  s.freq = s.endFreq = 0;
  return std::nullopt;
}

std::optional<std::string> ReadMultitone(const RenderOptions& o, ChannelSignal& s) {
  const auto perOctave = ReadNumber(o.tonesPerOctave, '.');
  if (!perOctave || !(*perOctave > 0) || !(*perOctave <= 1000)) {
    return Complaint("--tones-per-octave", "a number of tones per octave above 0, up to 1000",
                     o.tonesPerOctave);
  }
  s.tonesPerOctave = static_cast<double>(*perOctave);
  if (o.phases != "newman" && o.phases != "random") {
    return Complaint("--phases", "newman or random", o.phases);
  }
  s.newmanPhases = o.phases == "newman";
  return std::nullopt;
}

}  // namespace

// Recognises noise by its plain kinds, which ReadPeriodic replaces by periodic ones, so for noise
// the answer holds only before that replacement. Band noise on its default period, without
// --period, gives false.
bool TakesBand(SignalKind kind, const RenderOptions& o) {
  return o.Given("--period") && (kind == SignalKind::kWhiteNoise ||
                                 kind == SignalKind::kPinkNoise || kind == SignalKind::kMultitone);
}

std::optional<std::string> ReadPeriodic(const RenderOptions& o, TestSignal& t) {
  const int channels = t.format.channels;
  bool multitone = false;
  for (int c = 0; c < channels; ++c) multitone |= t.channel[c].kind == SignalKind::kMultitone;
  // Comes before the early return below, so these options are refused without a multitone even
  // when nothing is periodic.
  for (const char* option : {"--tones-per-octave", "--phases"}) {
    if (o.Given(option) && !multitone) {
      return std::string(option) +
             ": only a multitone (--wave-l multitone) has tones per octave "
             "and phases";
    }
  }
  bool bandNoise = false;
  for (int c = 0; c < channels; ++c) bandNoise |= BandsPerOctave(o.channel[c].wave) > 0;
  // Band noise is periodic even without --period. For other signals the function ends here and
  // leaves periodFrames as it was.
  if (!o.Given("--period") && !bandNoise) return std::nullopt;
  const auto period = o.Given("--period") ? ReadCount(o.period, std::numeric_limits<int64_t>::max())
                                          : std::optional<uint64_t>(BandPeriod(t.format.rate));
  // This range check is what makes the conversion to int64_t below lossless.
  if (!period || *period < 2 || *period > static_cast<uint64_t>(kMaxPeriodFrames)) {
    return Complaint("--period", "a whole number of frames from 2 to 262144", o.period);
  }
  const int64_t n = static_cast<int64_t>(*period);
  // At least one whole period must fit in the signal. The default of 65536 frames at 44100 Hz
  // needs about 1.49 seconds, and the refusal then names the duration option, as the user gave no
  // period.
  if (n > t.format.frames) {
    return (o.Given("--period") ? "--period: " : DurationOption(o) + ": band noise repeats on ") +
           std::to_string(n) + " frames, longer than the signal's " +
           std::to_string(t.format.frames) + " frames";
  }
  if (t.fadeFrames > 0)
    return std::string("--fade: a periodic signal repeats exactly; a fade would not");
  if (t.tpdfDither)
    return std::string("--dither: a periodic signal repeats exactly; dither would not");
  const int32_t rate = t.format.rate;
  for (int c = 0; c < channels; ++c) {
    ChannelSignal& s = t.channel[c];
    const std::string side = "-" + ChannelSuffix(c);
    // The kinds change before the branches below, so that IsPeriodicKind sends plain noise to
    // ReadBand.
    if (s.kind == SignalKind::kWhiteNoise) s.kind = SignalKind::kPeriodicWhite;
    if (s.kind == SignalKind::kPinkNoise) s.kind = SignalKind::kPeriodicPink;
    // Tested ahead of IsPeriodicKind because --freq means the middle of the band here, while
    // ReadBand takes it as the lower end.
    if (const int bands = BandsPerOctave(o.channel[c].wave); bands > 0) {
      if (auto refusal = ReadBandNoise(o, side, bands, n, rate, s)) return refusal;
    } else if (IsPeriodicKind(s.kind)) {
      if (auto refusal = ReadBand(o, side, n, rate, s)) return refusal;
      if (s.kind == SignalKind::kMultitone) {
        if (auto refusal = ReadMultitone(o, s)) return refusal;
      }
    } else if (s.kind == SignalKind::kTone) {
      const int64_t bin = BinOf(s.freq, n, rate);
      if (auto refusal = OutsideBins("--freq" + side, s.freq, bin, n, rate)) return refusal;
      // The tone moves to the exact frequency of its bin, so that it closes on itself after n
      // frames: 1000 Hz over 4096 frames at 44100 Hz becomes 93 cycles, 1001.293945 Hz.
      s.freq = static_cast<double>(static_cast<long double>(bin) * rate / n);
    } else if (s.kind != SignalKind::kSilence) {
      return "--wave" + side + ": only tones, noise and multitone repeat on --period";
    }
  }
  // A mono stream's right channel was read but is not written: its band is left unread.
  for (int c = channels; c < 2; ++c) {
    // The loop above stops at `channels`, so this channel still has its plain noise kind, which
    // TakesBand needs.
    if (TakesBand(t.channel[c].kind, o)) t.channel[c].freq = t.channel[c].endFreq = 0;
  }
  // Set only once no channel was refused. After a refusal `t` may already hold changed kinds and
  // bands.
  t.periodFrames = n;
  return std::nullopt;
}

std::vector<std::string> PeriodicNotes(const TestSignal& t) {
  std::vector<std::string> notes;
  const int64_t n = t.periodFrames;
  if (n == 0) return notes;
  const long double binHz = static_cast<long double>(t.format.rate) / n;
  for (int c = 0; c < t.format.channels; ++c) {
    const ChannelSignal& s = t.channel[c];
    const std::string side = "-" + ChannelSuffix(c);
    if (s.kind == SignalKind::kTone) {
      // The frequency was already snapped by ReadPeriodic, so rounding merely recovers its whole
      // number of cycles.
      const int64_t bin = BinOf(s.freq, n, t.format.rate);
      notes.push_back("--freq" + side + ": " + Hz(s.freq) + " Hz, " + Counted(bin, "cycle") +
                      " in the period of " + std::to_string(n) + " frames");
      continue;
    }
    if (!IsPeriodicKind(s.kind)) continue;  // a silent channel
    // front() and back() below need at least one component; ReadBand and ReadBandNoise have
    // refused bands without bins.
    const auto components = PeriodicComponents(s, n, t.seed, c);
    std::string line = "--wave" + side + ": " +
                       Counted(static_cast<int64_t>(components.size()),
                               s.kind == SignalKind::kMultitone ? "tone" : "bin") +
                       " from bin " + std::to_string(components.front().bin) + " (" +
                       Hz(components.front().bin * binHz) + " Hz) to bin " +
                       std::to_string(components.back().bin) + " (" +
                       Hz(components.back().bin * binHz) + " Hz), period " + std::to_string(n) +
                       " frames";
    if (s.kind == SignalKind::kMultitone) {
      const PeriodValues values = FastPeriodValues(components, n);
      long double peak = 0;
      for (long double v : values.values) peak = std::max(peak, std::fabs(v));
      // F's RMS is 1/sqrt 2 by its definition.
      const long double crest = peak * std::sqrt(2.0L);
      char text[96];
      std::snprintf(text, sizeof text,
                    ", each tone %.6Lg of full scale, crest factor %.4Lg (%.2Lf dB)",
                    components.front().amp * s.amp, crest, 20 * std::log10(crest));
      line += text;
    }
    notes.push_back(line);
  }
  return notes;
}

}  // namespace sorvel

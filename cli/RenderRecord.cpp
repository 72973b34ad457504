// SPDX-License-Identifier: MIT
#include "cli/RenderRecord.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "cli/SweepSilenceOptions.h"
#include "io/StreamFormat.h"
#include "panel/NumberText.h"
#include "synth/windowtone/WaveKind.h"

namespace sorvel {
namespace {

// Objects keep the order the fields are written in, so the record reads top-down and its bytes
// depend on nothing else.
using Json = nlohmann::ordered_json;

// JSON has no infinity: a level of silence is null.
Json Decibels(double db) {
  // NaN fails this test as well as both infinities, so a null here never depends on how the
  // library prints a non-finite number.
  return std::isfinite(db) ? Json(db) : Json(nullptr);
}

// Each word is one that --wave accepts, so a recorded wave can be typed back. Any value but the
// three shaped waves reads as a sine.
const char* WaveName(int32_t wave) {
  switch (wave) {
    case wkTri:
      return "triangle";
    case wkNok:
      return "sawtooth";
    case wkRec:
      return "rectangle";
    default:
      return "sine";
  }
}

const char* EncodingName(SampleEncoding encoding) {
  switch (encoding) {
    case SampleEncoding::kUnsigned8:
      return "8-bit unsigned";
    case SampleEncoding::kSigned16:
      return "16-bit signed";
    case SampleEncoding::kSigned24:
      return "24-bit signed";
    case SampleEncoding::kSigned32:
      return "32-bit signed";
    case SampleEncoding::kFloat32:
      return "32-bit float";
  }
  // Reached only by a value outside the cases above. The switch has no default, so a compiler that
  // checks enum switches can point out an encoding added without a name.
  return "";
}

// The fields of one channel's signal, by its kind: each kind records what defines it.
Json SignalFields(const TestSignal& testSignal, int c) {
  const ChannelSignal& s = testSignal.channel[c];
  // The signal's own length, between the silences.
  const double seconds = static_cast<double>(SignalFrames(testSignal)) / testSignal.format.rate;
  Json j;
  // A kind without a case here would get only the shared fields after the switch, with neither
  // "signal" nor "level_is".
  switch (s.kind) {
    case SignalKind::kTone: {
      j["signal"] = "tone";
      j["wave"] = WaveName(s.wave);
      j["frequency_hz"] = s.freq;
      // ReadChannel fills harm for shaped waves and sweeps too, so the weights are written only
      // where the wave is the sine they belong to.
      if (s.wave == wkSin)
        j["harmonic_weights"] = Json(std::vector<double>(s.harm.begin(), s.harm.end()));
      // Tells the reader which convention the amplitude and level_db written after the switch
      // follow.
      j["level_is"] = "peak";
      break;
    }
    case SignalKind::kExpSweep:
    case SignalKind::kLinearSweep:
      j["signal"] = s.kind == SignalKind::kExpSweep ? "exp-sweep" : "lin-sweep";
      j["start_hz"] = s.freq;
      j["end_hz"] = s.endFreq;
      j["T_seconds"] = seconds;
      // L = T / ln(f2 / f1); a sweep from f to f is the steady tone and has none.
      if (s.kind == SignalKind::kExpSweep) {
        // From 20 to 20000 Hz in 10 s, L = 10 / ln(1000), about 1.448 s; the same sweep falling
        // gives -1.448. Equal ends would divide by ln(1) = 0, hence the null.
        j["L_seconds"] =
            s.freq != s.endFreq ? Json(seconds / std::log(s.endFreq / s.freq)) : Json(nullptr);
      }
      j["level_is"] = "peak";
      break;
    case SignalKind::kWhiteNoise:
    case SignalKind::kPinkNoise:
      j["signal"] = s.kind == SignalKind::kWhiteNoise ? "white" : "pink";
      j["seed"] = testSignal.seed;
      j["level_is"] = "AES17 RMS";
      break;
    case SignalKind::kSyncSweep:
      j["signal"] = "sync-sweep";
      j["start_hz"] = s.freq;
      j["end_hz"] = s.endFreq;
      j["f1_L_cycles"] = s.syncCycles;
      j["L_seconds"] = static_cast<double>(SyncSweepL(s));
      // T comes from the sweep's own parameters here, not from the frame count as for the other
      // sweeps.
      j["T_seconds"] = static_cast<double>(SyncSweepSeconds(s));
      j["level_is"] = "peak";
      break;
    case SignalKind::kPeriodicWhite:
    case SignalKind::kPeriodicPink:
    case SignalKind::kMultitone: {
      const bool multitone = s.kind == SignalKind::kMultitone;
      j["signal"] =
          multitone ? "multitone"
                    : (s.kind == SignalKind::kPeriodicWhite ? "periodic white" : "periodic pink");
      // The spacing of the period's bins, which needs periodFrames above 0. At 48000 Hz with 4800
      // frames it is 10 Hz, so bins 2 to 2000 span 20 to 20000 Hz. Without the casts an integer
      // division would drop the fraction.
      const double binHz = static_cast<double>(testSignal.format.rate) /
                           static_cast<double>(testSignal.periodFrames);
      j["bins"] = {s.lowBin, s.highBin};
      j["band_hz"] = {static_cast<double>(s.lowBin) * binHz,
                      static_cast<double>(s.highBin) * binHz};
      if (multitone) {
        j["tones_per_octave"] = s.tonesPerOctave;
        j["phases"] = s.newmanPhases ? "newman" : "random";
      }
      // Newman phases are computed, not drawn, so the seed has no part in such a multitone.
      if (!multitone || !s.newmanPhases) j["seed"] = testSignal.seed;
      j["level_is"] = "AES17 RMS";
      break;
    }
    case SignalKind::kToneBurst:
      j["signal"] = "tone-burst";
      j["frequency_hz"] = s.freq;
      j["burst_every_frames"] = s.burstFrames;
      j["level_is"] = "peak";
      break;
    case SignalKind::kSilence:
      j["signal"] = "silence";
      j["level_is"] = nullptr;
      break;
    case SignalKind::kTwoTone:
      j["signal"] = "two tones";
      j["frequencies_hz"] = {s.freq, s.secondFreq};
      // The second sine's amplitude is relative to the first: smpte-imd records 1.0 and 0.25, its
      // 4 : 1.
      j["amplitude_ratio"] = {1.0, s.secondWeight};
      j["level_is"] = "peak of the sum (bound)";
      break;
    case SignalKind::kPolarity:
      j["signal"] = "polarity";
      j["frequency_hz"] = s.freq;
      j["level_is"] = "positive peak";
      break;
    case SignalKind::kJTest:
      j["signal"] = "jitter test";
      j["cycle_frames"] = 192;
      // MakeComposite sets this kind's amp to 1, so level_db below comes out as 0.
      j["level_is"] = "fixed samples";
      break;
  }
  // A signal sounding over some frames only (channel identification's turns).
  if (s.activeFrames >= 0) {
    // activeFrom counts from the signal's start; adding the leading silence makes it a position in
    // the stream. With 48000 frames of silence, 96000 becomes 144000. A negative activeFrames
    // means no such window, and the three fields are left out.
    j["active_from_frame"] = testSignal.preSilenceFrames + s.activeFrom;
    j["active_frames"] = s.activeFrames;
    j["active_fade_frames"] = s.activeFade;
  }
  j["amplitude"] = s.amp;
  // Worked out from the amplitude, not copied from the option's text: 0.5 gives about -6.02, and 0
  // gives minus infinity, which Decibels turns into null.
  j["level_db"] = Decibels(20 * std::log10(s.amp));
  j["signal_starts_at_frame"] = testSignal.preSilenceFrames;
  return j;
}

Json LevelFields(const ChannelLevels& l) {
  // A braced list whose elements are all pairs led by a string becomes an object, not an array.
  return Json{{"peak_dbfs", Decibels(l.peakDb)},
              {"rms_db_aes17", Decibels(l.rmsDb)},
              {"crest_factor_db", Decibels(l.crestDb)},
              {"clipped_samples", l.clipped},
              {"clipped_share", l.clippedShare}};
}

}  // namespace

// Takes the resolved values from testSignal because BuildTestSignal applies a preset to its own
// copy of the options: with --preset ebu and no --rate, options.rate can still say 22050 while the
// format holds 48000.
std::string RenderRecord(const RenderOptions& options, const TestSignal& testSignal,
                         const std::vector<ChannelLevels>& levels) {
  const StreamFormat& format = testSignal.format;
  Json record;
  record["program"] = "sorvel-render";
  record["version"] = SORVEL_VERSION;
  record["output"] = options.output.empty() ? Json(nullptr) : Json(options.output);
  record["preset"] = options.preset.empty() ? Json(nullptr) : Json(options.preset);
  record["rate_hz"] = format.rate;
  record["encoding"] = EncodingName(format.encoding);
  record["frames"] = format.frames;
  // The cast keeps the fraction: 110250 frames at 44100 Hz are 2.5 s, not 2.
  record["seconds"] = static_cast<double>(format.frames) / format.rate;
  record["fade_frames"] = testSignal.fadeFrames;
  record["pre_silence_frames"] = testSignal.preSilenceFrames;
  record["post_silence_frames"] = testSignal.postSilenceFrames;
  record["period_frames"] =
      testSignal.periodFrames > 0 ? Json(testSignal.periodFrames) : Json(nullptr);
  record["dither"] = testSignal.tpdfDither ? "tpdf" : "none";
  record["seed"] = testSignal.seed;
  // CheckSignal refuses a given voltage that is not a positive number, so the 0 is only a fallback
  // for text that does not parse.
  record["full_scale_volts"] =
      options.fullScaleVolts.empty()
          ? Json(nullptr)
          : Json(static_cast<double>(ReadNumber(options.fullScaleVolts, '.').value_or(0)));
  // Starting from an array rather than a null value keeps the field a list even with no channels.
  Json channels = Json::array();
  for (int c = 0; c < format.channels; ++c) {
    // The double braces make an object with one field; single ones would make an array of two
    // strings. update then adds the signal's fields after the name.
    Json channel{{"channel", ChannelName(c)}};
    channel.update(SignalFields(testSignal, c));
    // levels may hold fewer entries than there are channels, or none; those channels simply have
    // no "measured" field.
    if (static_cast<size_t>(c) < levels.size()) {
      channel["measured"] = LevelFields(levels[static_cast<size_t>(c)]);
    }
    channels.push_back(channel);
  }
  record["channels"] = channels;
  return record.dump(2) + "\n";
}

}  // namespace sorvel

// SPDX-License-Identifier: MIT
#include "cli/SweepSilenceOptions.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "cli/DecimalCount.h"
#include "cli/SignalOptions.h"
#include "synth/testsignal/SweepInverse.h"

namespace sorvel {
namespace {

// Turns a requested duration into the exact frame counts of a measurement render.
// ResolveSyncSweeps runs first: it rounds each sweep to a whole number of cycles, stores that in
// syncCycles and replaces format.frames with the resulting length. ReadSilencesAndInverse then
// adds the silences to that length and checks the inverse filter's conditions. The length helpers
// and SignalNotes read syncCycles back, so they mean something only after the first step.
constexpr uint64_t kMaxFrames = std::numeric_limits<int64_t>::max();

long double LogRatio(const ChannelSignal& s) {
  return std::log(static_cast<long double>(s.endFreq) / s.freq);
}

// The frames of a sweep of f1 L = cycles, round(L ln(f2 / f1) x rate); nullopt past a stream.
std::optional<int64_t> SweepFrames(const ChannelSignal& s, int32_t rate) {
  // Reads syncCycles, so the caller must store it first. With 29 cycles from 20 to 20000 Hz at
  // 48000 Hz: 29 / 20 x 6.907755 x 48000 = 480779.77, giving 480780 frames.
  const long double frames =
      std::nearbyint(static_cast<long double>(s.syncCycles) / s.freq * LogRatio(s) * rate);
  // Written as a negated range so that NaN is refused too, and the cast below stays within
  // int64_t.
  if (!(frames >= 1 && frames < 0x1p62L)) return std::nullopt;
  return static_cast<int64_t>(frames);
}

// On a refusal `frames` keeps its old value. At 48000 Hz, 0.5 becomes 24000 frames.
std::optional<std::string> ReadSilence(const std::string& option, const std::string& text,
                                       int32_t rate, int64_t& frames) {
  const auto count = ScaledDecimal(text, static_cast<uint32_t>(rate), 0, kMaxFrames);
  if (!count) {
    return Complaint(option, "a decimal number of seconds such as 0.5 or 2, or 0 for none", text);
  }
  frames = static_cast<int64_t>(*count);
  return std::nullopt;
}

}  // namespace

long double SyncSweepL(const ChannelSignal& signal) {
  return static_cast<long double>(signal.syncCycles) / signal.freq;
}

long double SyncSweepSeconds(const ChannelSignal& signal) {
  return SyncSweepL(signal) * LogRatio(signal);
}

std::optional<std::string> ResolveSyncSweeps(const RenderOptions& o, TestSignal& testSignal) {
  const int32_t rate = testSignal.format.rate;
  // Taken once before the loop, so both channels are fitted to the duration asked for, not to one
  // already adjusted.
  const long double requested = static_cast<long double>(testSignal.format.frames) / rate;
  std::optional<int64_t> length;
  for (int c = 0; c < testSignal.format.channels; ++c) {
    ChannelSignal& s = testSignal.channel[c];
    if (s.kind != SignalKind::kSyncSweep) continue;
    // For 10 s from 20 to 20000 Hz: 20 x 10 / 6.907755 = 28.95, so 29 cycles, and the sweep lasts
    // about 10.016 s.
    const std::string side = "-" + ChannelSuffix(c);
    // f1 L = round(f1 T / ln(f2 / f1)): the whole number of cycles nearest the duration asked.
    const long double cycles = std::nearbyint(s.freq * requested / LogRatio(s));
    // A count of one half rounds to even, to 0, so the least duration named here, ln(f2 / f1) / (2
    // f1), is the point that must be passed: about 0.173 s for 20 to 20000 Hz.
    if (!(cycles >= 1)) {
      char line[160];
      std::snprintf(line, sizeof line,
                    ": too short for a synchronized sweep from %.9g Hz, which lasts at least "
                    "%.6Lg s",
                    s.freq, LogRatio(s) / (2 * s.freq));
      return DurationOption(o) + line;
    }
    if (!(cycles < 0x1p62L)) return DurationOption(o) + ": more frames than a stream can count";
    s.syncCycles = static_cast<int64_t>(cycles);
    const auto frames = SweepFrames(s, rate);
    if (!frames) return DurationOption(o) + ": more frames than a stream can count";
    // Both channels share the one format.frames. Lengths are compared rather than frequencies, so
    // different sweeps that come to the same frame count pass.
    if (length && *length != *frames) {
      return "--end-freq" + side + ": the two synchronized sweeps would last " +
             std::to_string(*length) + " and " + std::to_string(*frames) +
             " frames; give both the same frequencies";
    }
    length = frames;
  }
  // Without a synchronized sweep the requested length stands.
  if (length) testSignal.format.frames = *length;
  return std::nullopt;
}

std::optional<std::string> ReadSilencesAndInverse(const RenderOptions& o, TestSignal& testSignal) {
  const int32_t rate = testSignal.format.rate;
  if (auto refusal =
          ReadSilence("--pre-silence", o.preSilence, rate, testSignal.preSilenceFrames)) {
    return refusal;
  }
  if (auto refusal =
          ReadSilence("--post-silence", o.postSilence, rate, testSignal.postSilenceFrames)) {
    return refusal;
  }
  const uint64_t total = static_cast<uint64_t>(testSignal.format.frames) +
                         static_cast<uint64_t>(testSignal.preSilenceFrames) +
                         static_cast<uint64_t>(testSignal.postSilenceFrames);
  if (total > kMaxFrames) {
    return std::string(
        "--post-silence: the signal and its silences are more frames than a "
        "stream can count");
  }
  // From here format.frames includes both silences; a second call would add them again.
  testSignal.format.frames = static_cast<int64_t>(total);

  if (!o.Given("--inverse")) return std::nullopt;
  const auto channel = InverseChannel(testSignal);
  if (!channel) {
    return std::string(
        "--inverse: only a synchronized sweep has an inverse filter; give "
        "--wave-l sync-sweep");
  }
  // An empty name has to be refused here, because RenderSignal takes an empty `inverse` as none
  // asked for.
  if (o.inverse.empty() || o.inverse == "-") {
    return Complaint("--inverse", "the name of a file to write", o.inverse);
  }
  const ChannelSignal& s = testSignal.channel[*channel];
  // Exactly two octaves is accepted: 20 to 80 Hz passes, 20 to 79 Hz does not.
  if (s.endFreq < 4 * s.freq) {
    return std::string(
        "--inverse: the sweep must span two octaves or more (an end of at least "
        "4 x its start) for its inverse filter to have a flat band");
  }
  if (InverseFrames(SignalFrames(testSignal)) > kMaxInverseFrames) {
    return std::string(
               "--inverse: the sweep is too long for an inverse filter, which holds at "
               "most ") +
           std::to_string(kMaxInverseFrames) + " frames, twice the sweep's or more";
  }
  return std::nullopt;
}

// WriteInverse dereferences the result unchecked, relying on nullopt having been refused above.
std::optional<int> InverseChannel(const TestSignal& testSignal) {
  for (int c = 0; c < testSignal.format.channels; ++c) {
    if (testSignal.channel[c].kind == SignalKind::kSyncSweep) return c;
  }
  return std::nullopt;
}

std::vector<std::string> SignalNotes(const TestSignal& testSignal) {
  std::vector<std::string> notes;
  for (int c = 0; c < testSignal.format.channels; ++c) {
    const ChannelSignal& s = testSignal.channel[c];
    if (s.kind != SignalKind::kSyncSweep) continue;
    char line[256];
    // T comes from the cycle count, before rounding to frames: in the 29-cycle example it prints
    // 10.0162452 s, while 480780 frames last 10.01625 s.
    std::snprintf(line, sizeof line,
                  "--wave-%s sync-sweep: f1 L = %lld cycles, L = %.9Lg s, T = %.9Lg s, %lld "
                  "frames from frame %lld",
                  ChannelSuffix(c).c_str(), static_cast<long long>(s.syncCycles), SyncSweepL(s),
                  SyncSweepSeconds(s), static_cast<long long>(SignalFrames(testSignal)),
                  static_cast<long long>(testSignal.preSilenceFrames));
    notes.emplace_back(line);
  }
  return notes;
}

}  // namespace sorvel

// SPDX-License-Identifier: MIT
// Fuzzes sorvel-render's command line: any arguments (the input split at NUL bytes) end in help,
// a refusal with its one line, the window's build, or a test signal whose every value is one the
// renderer can honour.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "io/ChannelLayout.h"

namespace {

using namespace sorvel;

// Aborts instead of using assert, so a broken rule stops the run in builds with NDEBUG too, and
// the fuzzing engine records the input as a crash.
void Require(bool condition) {
  if (!condition) std::abort();
}

bool IsSweep(SignalKind kind) {
  return kind == SignalKind::kExpSweep || kind == SignalKind::kLinearSweep ||
         kind == SignalKind::kSyncSweep;
}

// Holds an accepted signal to its ranges in two passes over the channels: first levels,
// frequencies and weights, where silence leaves early, then the rules tied to the stream's period
// and rate, which silence must meet too.
void CheckTestSignal(const TestSignal& testSignal) {
  const StreamFormat& f = testSignal.format;
  Require(f.rate >= 8000 && f.rate <= 384000);
  Require(f.channels >= 1 && f.channels <= kMaxChannels);
  Require(MaskFits(ChannelMaskOf(f), f.channels));
  Require(testSignal.preSilenceFrames >= 0 && testSignal.postSilenceFrames >= 0);
  const int64_t signalFrames = SignalFrames(testSignal);
  Require(signalFrames >= 1);
  // Halving rounds down: 101 signal frames allow a fade of at most 50, so two fades of that length
  // cannot overlap.
  Require(testSignal.fadeFrames >= 0 && testSignal.fadeFrames <= signalFrames / 2);
  Require(!testSignal.tpdfDither || f.encoding != SampleEncoding::kFloat32);
  Require(testSignal.periodFrames >= 0 && testSignal.periodFrames <= signalFrames);
  // A fade or random dither would make one repeat differ from the next. A periodFrames of 0 means
  // no period.
  Require(testSignal.periodFrames == 0 || (testSignal.fadeFrames == 0 && !testSignal.tpdfDither));
  for (int k = 0; k < f.channels; ++k) {
    const ChannelSignal& c = testSignal.channel[k];
    // NaN fails both comparisons, so this needs no separate finiteness check.
    Require(c.amp >= 0 && c.amp <= 1);
    // Only sweeps and noise may be active over some frames, and those frames lie in the stream.
    if (c.activeFrames >= 0) {
      Require(c.kind != SignalKind::kTone && c.kind != SignalKind::kSilence);
      Require(c.activeFrom >= 0 && c.activeFrom + c.activeFrames <= f.frames);
    }
    if (c.kind == SignalKind::kSilence) continue;
    Require(std::isfinite(c.freq) && std::isfinite(c.endFreq));
    if (c.kind == SignalKind::kExpSweep) {
      Require(c.freq > 0 && c.endFreq > 0 && c.freq != c.endFreq);
    }
    if (!IsSweep(c.kind)) Require(c.endFreq == 0);
    Require(c.freq >= 0);
    if (c.kind == SignalKind::kTwoTone) Require(c.secondFreq > 0 && c.secondWeight > 0);
    if (c.kind == SignalKind::kJTest) Require(f.encoding != SampleEncoding::kFloat32 && c.amp == 1);
    double sum = 0;
    for (double weight : c.harm) {
      Require(weight >= 0 && weight <= 1);
      sum += weight;
    }
    // The tolerance absorbs rounding in the weights; a channel whose weights are all zero fails
    // here.
    Require(sum > 0.99 && sum < 1.01);
  }
  // The channels written, as resolved: an unused right channel is only checked as given.
  for (int channel = 0; channel < f.channels; ++channel) {
    const ChannelSignal& c = testSignal.channel[channel];
    if (c.kind == SignalKind::kSyncSweep) {
      Require(c.freq > 0 && c.endFreq > c.freq && c.syncCycles >= 1);
    } else {
      Require(c.syncCycles == 0);
    }
    if (c.kind == SignalKind::kPeriodicWhite || c.kind == SignalKind::kPeriodicPink ||
        c.kind == SignalKind::kMultitone) {
      Require(testSignal.periodFrames >= 2);
      // Bin k makes k cycles in a period, so half the period is the highest usable bin: 64 frames
      // allow bins 1 to 32, and 2 frames only bin 1.
      Require(c.lowBin >= 1 && c.lowBin <= c.highBin && c.highBin <= testSignal.periodFrames / 2);
      Require(c.kind != SignalKind::kMultitone || c.tonesPerOctave > 0);
    } else if (testSignal.periodFrames > 0) {
      // Sweeps, plain noise and silence are all refused beside a period.
      Require(c.kind == SignalKind::kTone);
    }
    if (c.kind == SignalKind::kToneBurst) {
      Require(c.burstFrames == f.rate && c.freq >= 6.5 && std::isfinite(c.freq));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args{"sorvel-render"};
  std::string current;
  for (size_t i = 0; i < size; ++i) {
    // Two NULs in a row give an empty argument: a, NUL, NUL, b becomes "a", "" and "b".
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  // The last piece has no NUL after it. Input ending in NUL therefore adds an empty argument,
  // while empty input leaves the program name alone.
  if (size > 0) args.push_back(current);
  std::vector<const char*> argv;
  // These pointers borrow from the strings in args, which must not grow or change until parsing is
  // over.
  for (const std::string& arg : args) argv.push_back(arg.c_str());

  const Command command = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
  switch (command.kind) {
    case CommandKind::kRefused:
      // One line that names the option it refuses.
      Require(command.text.rfind("sorvel-render: ", 0) == 0);
      Require(command.text.back() == '\n');
      // The first newline must be the last character, which is what makes the text a single line.
      Require(command.text.find('\n') == command.text.size() - 1);
      break;
    case CommandKind::kDone:
      Require(!command.text.empty());
      break;
    case CommandKind::kWindow:
      Require(command.text.empty());
      break;
    case CommandKind::kSignal:
      CheckTestSignal(command.testSignal);
      for (const std::string& warning : command.warnings) {
        Require(!warning.empty() && warning.find('\n') == std::string::npos);
      }
      break;
  }
  return 0;
}

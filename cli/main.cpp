// SPDX-License-Identifier: MIT
// sorvel-render: within the window's formats, builds the image one Play would build from a fresh
// start with the window's controls set to the given values; beyond them, renders a test signal
// block by block. Writes to a file or to standard output, or plays it.

#include <bit>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/BurstOptions.h"
#include "cli/ChannelId.h"
#include "cli/CommandLine.h"
#include "cli/LevelMeter.h"
#include "cli/LoopPlay.h"
#include "cli/PeriodicOptions.h"
#include "cli/Player.h"
#include "cli/RenderOptions.h"
#include "cli/RenderRecord.h"
#include "cli/SignalOptions.h"
#include "cli/SignalOutput.h"
#include "cli/SweepSilenceOptions.h"
#include "io/FileWriter.h"
#include "io/WaveHeader.h"
#include "panel/HeadlessPanel.h"
#include "synth/testsignal/SignalRenderer.h"
#include "synth/testsignal/SweepInverse.h"

namespace {

constexpr int kUsageError = 2;
constexpr int kWriteError = 1;
constexpr int kBuildError = 1;

int WriteImage(const std::string& output, const sorvel::WaveImage& image) {
  if (output == "-") {
    if (std::fwrite(image.data(), 1, image.size(), stdout) != image.size() ||
        std::fflush(stdout) != 0) {
      std::cerr << "sorvel-render: cannot write to standard output\n";
      return kWriteError;
    }
    return 0;
  }
  if (const int error = sorvel::WriteWholeFile(output, image.bytes()); error != 0) {
    std::cerr << "sorvel-render: cannot write \"" << output << "\": " << std::strerror(error)
              << "\n";
    return kWriteError;
  }
  return 0;
}

int RenderWindowImage(const sorvel::RenderOptions& options) {
  sorvel::ToneState state;
  sorvel::HeadlessPanel panel(state);
  if (const auto complaint = sorvel::ApplyOptions(options, panel)) {
    std::cerr << "sorvel-render: " << *complaint << "\n";
    return kUsageError;
  }
  // The player starts and reaches the sound server while the tone is built.
  std::optional<sorvel::PlayerProcess> player;
  if (options.play) player.emplace(options.device);
  panel.SetRB();
  if (const auto failure = panel.Play()) {
    std::cerr << "sorvel-render: cannot build the tone: " << failure->reason << "\n";
    return kBuildError;
  }
  if (!options.output.empty()) {
    if (const int status = WriteImage(options.output, *state.WaveStream); status != 0)
      return status;
  }
  return player ? player->Play(*state.WaveStream) : 0;
}

// The synchronized sweep's inverse filter, a mono 32-bit float file at the signal's rate.
int WriteInverse(const sorvel::TestSignal& testSignal, const std::string& path) {
  const int channel = *sorvel::InverseChannel(testSignal);
  const std::vector<float> inverse = sorvel::SyncSweepInverse(
      testSignal.channel[channel], testSignal.format.rate, sorvel::SignalFrames(testSignal));
  const sorvel::StreamFormat format{testSignal.format.rate, 1, sorvel::SampleEncoding::kFloat32,
                                    static_cast<int64_t>(inverse.size())};
  std::vector<uint8_t> file = sorvel::WaveHeader(format);
  const size_t header = file.size();
  file.resize(header + inverse.size() * sizeof(float) + sorvel::PadBytes(format));
  for (size_t n = 0; n < inverse.size(); ++n) {
    const uint32_t bits = std::bit_cast<uint32_t>(inverse[n]);
    for (int b = 0; b < 4; ++b) file[header + 4 * n + b] = static_cast<uint8_t>(bits >> (8 * b));
  }
  if (const int error = sorvel::WriteWholeFile(path, file); error != 0) {
    std::cerr << "sorvel-render: cannot write \"" << path << "\": " << std::strerror(error) << "\n";
    return kWriteError;
  }
  return 0;
}

bool MayClip(const sorvel::TestSignal& testSignal) {
  for (int c = 0; c < testSignal.format.channels; ++c) {
    const sorvel::SignalKind kind = testSignal.channel[c].kind;
    if (kind == sorvel::SignalKind::kWhiteNoise || kind == sorvel::SignalKind::kPinkNoise ||
        kind == sorvel::SignalKind::kPeriodicWhite || kind == sorvel::SignalKind::kPeriodicPink ||
        kind == sorvel::SignalKind::kMultitone) {
      return true;
    }
  }
  return testSignal.tpdfDither;
}

// Renders into the sinks; channel identification names its turns: as they play, in place of the
// progress line, or all at once for a file.
int RenderNamingTurns(const sorvel::TestSignal& testSignal,
                      std::vector<std::unique_ptr<sorvel::OutputSink>>& sinks,
                      const sorvel::RenderOptions& options, sorvel::LevelMeter* meter) {
  if (!sorvel::IsChannelId(testSignal)) {
    return sorvel::RenderToSinks(testSignal, sinks, options.quiet, meter);
  }
  if (!options.play) {
    for (const auto& turn : sorvel::ChannelTurns(testSignal)) {
      std::cerr << sorvel::TurnLine(turn, testSignal.format.rate, true) << "\n";
    }
    return sorvel::RenderToSinks(testSignal, sinks, options.quiet, meter);
  }
  const sorvel::TurnAnnouncer announcer(testSignal);
  return sorvel::RenderToSinks(testSignal, sinks, true, meter);
}

// The levels measured on the written samples: a clipping warning, the --levels table and the
// --info record, as asked.
int ReportLevels(const sorvel::LevelMeter& meter, const sorvel::TestSignal& testSignal,
                 const sorvel::RenderOptions& options) {
  const std::vector<sorvel::ChannelLevels> levels = meter.Levels();
  if (const std::string clipping = sorvel::ClippingLine(levels); !clipping.empty()) {
    std::cerr << "sorvel-render: warning: " << clipping << "\n";
  }
  if (options.levels) std::cerr << sorvel::LevelTable(levels);
  if (options.info.empty()) return 0;
  const std::string record = sorvel::RenderRecord(options, testSignal, levels);
  const auto* bytes = reinterpret_cast<const uint8_t*>(record.data());
  if (const int error = sorvel::WriteWholeFile(options.info, {bytes, record.size()}); error != 0) {
    std::cerr << "sorvel-render: cannot write \"" << options.info << "\": " << std::strerror(error)
              << "\n";
    return kWriteError;
  }
  return 0;
}

int RenderSignal(const sorvel::TestSignal& testSignal, const sorvel::RenderOptions& options) {
  // Refused before anything is opened: the header tells whether the file can describe itself.
  const std::vector<uint8_t> header = sorvel::WaveHeader(testSignal.format);
  if (header.empty()) {
    std::cerr << "sorvel-render: " << sorvel::DurationOption(options)
              << ": the file would pass 4 GiB, the most a WAV file holds; at this format it "
                 "holds at most "
              << sorvel::MaxFramesInAFile(testSignal.format) << " frames\n";
    return kUsageError;
  }
  sorvel::RemoveTemporariesOnInterrupt();
  // The player starts first, to reach the sound server while the file is opened and the first
  // block renders; the file takes each block first, so that it never waits on the player.
  std::unique_ptr<sorvel::OutputSink> player;
  if (options.play) player = sorvel::StartPlayerSink(options.device);
  std::vector<std::unique_ptr<sorvel::OutputSink>> sinks;
  if (!options.output.empty()) {
    auto file =
        sorvel::OpenFileSink(options.output, header.size() + sorvel::DataBytes(testSignal.format) +
                                                 sorvel::PadBytes(testSignal.format));
    if (!file) return kWriteError;
    sinks.push_back(std::move(file));
  }
  if (player) sinks.push_back(std::move(player));
  for (const auto& notes : {sorvel::SignalNotes(testSignal), sorvel::PeriodicNotes(testSignal),
                            sorvel::BurstNotes(testSignal)}) {
    for (const std::string& note : notes) std::cerr << "sorvel-render: " << note << "\n";
  }
  // Measured when asked for, and wherever noise or dither may pass full scale, to say so.
  std::optional<sorvel::LevelMeter> meter;
  if (options.levels || !options.info.empty() || MayClip(testSignal)) meter.emplace(testSignal);
  const int status = RenderNamingTurns(testSignal, sinks, options, meter ? &*meter : nullptr);
  if (status != 0) return status;
  if (meter) {
    if (const int reported = ReportLevels(*meter, testSignal, options); reported != 0) {
      return reported;
    }
  }
  if (options.inverse.empty()) return 0;
  return WriteInverse(testSignal, options.inverse);
}

// The refusal of an option that only goes with --play, or of --loop with a file, or nullptr.
const char* PlayOnlyOption(const sorvel::RenderOptions& options) {
  if (options.loop && !options.play) return "--loop: plays until stopped; it needs --play";
  if (options.loop && !options.output.empty()) {
    return "--loop: plays until stopped and writes no file; leave out -o";
  }
  if (!options.device.empty() && !options.play) return "--device: chooses where --play plays";
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const sorvel::Command command = sorvel::ParseCommandLine(argc, argv);
  switch (command.kind) {
    case sorvel::CommandKind::kDone:
      std::cout << command.text;
      return 0;
    case sorvel::CommandKind::kRefused:
      std::cerr << command.text;
      return kUsageError;
    case sorvel::CommandKind::kWindow:
    case sorvel::CommandKind::kSignal:
      break;
  }
  const sorvel::RenderOptions& options = command.options;
  if (options.listDevices) return sorvel::AskPlayer({"--list-devices"});
  if (const char* refusal = PlayOnlyOption(options)) {
    std::cerr << "sorvel-render: " << refusal << "\n";
    return kUsageError;
  }
  if (options.output.empty() && !options.play) {
    std::cerr
        << "sorvel-render: -o FILE is required (- for standard output) unless --play is given\n";
    return kUsageError;
  }
  for (const std::string& warning : command.warnings) {
    std::cerr << "sorvel-render: warning: " << warning << "\n";
  }
  sorvel::TestSignal testSignal = command.testSignal;
  std::string notes;
  if (options.loop) {
    if (const auto refusal = sorvel::PrepareLoop(testSignal, options, notes)) {
      std::cerr << "sorvel-render: " << *refusal << "\n";
      return kUsageError;
    }
  }
  // An unknown device is refused before anything is written or played.
  if (!options.device.empty()) {
    if (const int status = sorvel::AskPlayer({"--check-device", options.device}); status != 0)
      return status;
  }
  // From here on a stop by a signal ends the player too, and says so by the status.
  if (options.play) sorvel::RemoveTemporariesOnInterrupt();
  std::cerr << notes;
  if (options.loop) {
    std::optional<sorvel::TurnAnnouncer> announcer;
    if (sorvel::IsChannelId(testSignal)) announcer.emplace(testSignal, true);
    return sorvel::PlayLoop(testSignal, options.device);
  }
  if (command.kind == sorvel::CommandKind::kWindow) return RenderWindowImage(options);
  return RenderSignal(testSignal, options);
}

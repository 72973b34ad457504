// SPDX-License-Identifier: MIT
// sorvel-render: within the window's formats, builds the image one Play would build from a fresh
// start with the window's controls set to the given values; beyond them, renders a test signal
// block by block. Writes to a file or to standard output, or plays it.

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/ChannelId.h"
#include "cli/CommandLine.h"
#include "cli/Player.h"
#include "cli/RenderOptions.h"
#include "cli/SignalOptions.h"
#include "cli/SignalOutput.h"
#include "io/FileWriter.h"
#include "io/WaveHeader.h"
#include "panel/HeadlessPanel.h"
#include "synth/testsignal/SignalRenderer.h"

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
  if (options.play) player.emplace();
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
  if (options.play) player = sorvel::StartPlayerSink();
  std::vector<std::unique_ptr<sorvel::OutputSink>> sinks;
  if (!options.output.empty()) {
    auto file =
        sorvel::OpenFileSink(options.output, header.size() + sorvel::DataBytes(testSignal.format) +
                                                 sorvel::PadBytes(testSignal.format));
    if (!file) return kWriteError;
    sinks.push_back(std::move(file));
  }
  if (player) sinks.push_back(std::move(player));
  if (!sorvel::IsChannelId(testSignal))
    return sorvel::RenderToSinks(testSignal, sinks, options.quiet);
  // Channel identification names its turns: as they play, in place of the progress line, or all
  // at once for a file.
  if (!options.play) {
    for (const auto& turn : sorvel::ChannelTurns(testSignal)) {
      std::cerr << sorvel::TurnLine(turn, testSignal.format.rate, true) << "\n";
    }
    return sorvel::RenderToSinks(testSignal, sinks, options.quiet);
  }
  const sorvel::TurnAnnouncer announcer(testSignal);
  return sorvel::RenderToSinks(testSignal, sinks, true);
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
  if (options.output.empty() && !options.play) {
    std::cerr
        << "sorvel-render: -o FILE is required (- for standard output) unless --play is given\n";
    return kUsageError;
  }
  if (command.kind == sorvel::CommandKind::kWindow) return RenderWindowImage(options);
  return RenderSignal(command.testSignal, options);
}

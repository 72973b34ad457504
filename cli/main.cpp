// SPDX-License-Identifier: MIT
// sorvel-render: builds the image one Play would build from a fresh start with the window's
// controls set to the given values, and writes it to a file or to standard output, or plays it.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "FileWriter.h"
#include "HeadlessPanel.h"
#include "Player.h"
#include "RenderOptions.h"

namespace {

constexpr int kUsageError = 2;
constexpr int kWriteError = 1;
constexpr int kBuildError = 1;
const char* const kExamples = R"(Examples:
  sorvel-render -o a440.wav
      the start-up tone: 440 Hz sine, -10 dB, 8-bit mono, 22050 Hz, 3 s
  sorvel-render --channels 2 --bits 16 --rate 44100 --seconds 30 \
                --freq-l 1000 --level-l 0 --freq-r 1000 --level-r 0 -o 1k.wav
  sorvel-render --wave-l sawtooth --freq-l 466.16 --level-l -6 -o - | sox -t wav - -n stat
  sorvel-render --harmonics-l 100,50,33,25,20,17,14,12,11,10 -o rich.wav
  sorvel-render --freq-l 1000 --seconds 1 --play
      plays a 1 kHz tone and returns once it has been heard to the end)";

void AddChannelOptions(CLI::App& app, sorvel::ChannelOptions& channel, const std::string& side) {
  app.add_option("--freq-" + side, channel.freq, "frequency in Hz as the field shows it (440)");
  app.add_option("--level-" + side, channel.level, "level in dB (-10)");
  app.add_option("--wave-" + side, channel.wave, "sine | triangle | sawtooth | rectangle (sine)");
  app.add_option("--harmonics-" + side, channel.harmonics,
                 "ten slider positions 0..100, fundamental first (100,0,0,0,0,0,0,0,0,0)");
}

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

}  // namespace

int main(int argc, char** argv) {
  sorvel::RenderOptions options;
  CLI::App app{"Renders a reference tone to a WAV file, exactly as one press of Play builds it."};
  app.footer(kExamples);
  app.set_version_flag("--version", std::string("sorvel-render ") + SORVEL_VERSION);
  app.add_option("-o,--output", options.output, "WAV file to write; - for standard output");
  app.add_flag("--play", options.play,
               "play the tone through the sound server and return once it has been heard to the "
               "end; exits with 3 when nothing could be played");
  app.add_option("--channels", options.channels, "1 (mono) or 2 (stereo) (1)");
  app.add_option("--bits", options.bits, "8 or 16 (8)");
  app.add_option("--rate", options.rate, "22050 or 44100 (22050)");
  app.add_option("--seconds", options.seconds, "1 to 10, 15 or 30 (3)");
  AddChannelOptions(app, options.channel[sorvel::kLeft], "l");
  AddChannelOptions(app, options.channel[sorvel::kRight], "r");
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& success) {
    return app.exit(success);
  } catch (const CLI::ParseError& error) {
    std::cerr << "sorvel-render: " << error.what() << "\n"
              << "Usage: sorvel-render [OPTIONS] (-o FILE | --play)\n"
              << "Run sorvel-render --help for more information.\n";
    return kUsageError;
  }

  sorvel::ToneState state;
  sorvel::HeadlessPanel panel(state);
  if (const auto complaint = sorvel::ApplyOptions(options, panel)) {
    std::cerr << "sorvel-render: " << *complaint << "\n";
    return kUsageError;
  }
  if (options.output.empty() && !options.play) {
    std::cerr
        << "sorvel-render: -o FILE is required (- for standard output) unless --play is given\n";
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

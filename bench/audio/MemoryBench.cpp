// SPDX-License-Identifier: MIT
// Builds and plays 200 images of varying settings through the generator and the player, as 200
// presses of Play would, and reports resident memory: the peak must stay a few images above the
// baseline however many images have been built, because an image is freed as soon as it is
// neither current nor playing.
//
//   scripts/with-sound-server.sh build/bench/bench/audio/sorvel-audio-memory [count] [worst]
//
// With "worst", every press builds the largest image (30 s of 16-bit stereo at 44100 Hz, all ten
// harmonics on both channels) at a new frequency.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "audio/WavePlayer.h"
#include "panel/HeadlessPanel.h"

namespace {

constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kLargestImage = 5292044;  // 30 s of 16-bit stereo at 44100 Hz

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
double StatusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string name;
  double kib = 0;
  while (status >> name) {
    if (name == field + ":") {
      status >> kib;
      return kib * 1024;
    }
    status.ignore(1 << 10, '\n');
  }
  return 0;
}

void RunEventLoopFor(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

// The controls of press i: every format, lengths from 1 to 30 s with the largest image every
// fourth press, and a new frequency each time so that every press builds.
void SetControls(sorvel::HeadlessPanel& panel, int i) {
  static const char* const kSeconds[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "15"};
  const bool largest = i % 4 == 0;
  panel.format.monoChecked = !largest && i % 2 == 1;
  panel.format.eightBitChecked = !largest && (i / 2) % 2 == 1;
  panel.format.rate44100Checked = largest || (i / 3) % 2 == 1;
  panel.format.rate22050Checked = !panel.format.rate44100Checked;
  panel.format.playTimeText = largest ? "30" : kSeconds[i % 11];
  panel.freqText[sorvel::kLeft] = std::to_string(200 + i);
  panel.freqText[sorvel::kRight] = std::to_string(300 + 2 * i);
}

// The controls of press i in the worst case: always the largest image, the costliest build.
void SetWorstControls(sorvel::HeadlessPanel& panel, int i) {
  panel.format = {false, true, false, false, "30"};
  for (sorvel::Channel c : {sorvel::kLeft, sorvel::kRight}) {
    panel.sliders[c] = {100, 90, 80, 70, 60, 50, 40, 30, 20, 10};
    panel.freqText[c] = std::to_string(200 + i + 100 * c);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const bool worst = argc > 2 && std::string(argv[2]) == "worst";
  sorvel::WavePlayer player;
  sorvel::ToneState state;
  sorvel::HeadlessPanel panel(state);
  RunEventLoopFor(50);
  const double baseline = StatusBytes("VmRSS");

  std::vector<std::weak_ptr<const sorvel::WaveImage>> built;
  double builtBytes = 0;
  size_t mostAlive = 0;
  double slowestPlayMs = 0;
  double slowestLargestPlayMs = 0;
  bool playing = true;
  std::printf("baseline resident %.1f MiB; largest image %.2f MiB\n", baseline / kMiB,
              kLargestImage / kMiB);
  std::printf("%6s %14s %14s %14s %8s\n", "builds", "built MiB", "peak MiB", "peak-base MiB",
              "alive");
  for (int i = 0; i < count; ++i) {
    if (worst) {
      SetWorstControls(panel, i);
    } else {
      SetControls(panel, i);
    }
    panel.Play();
    built.push_back(state.WaveStream);
    builtBytes += static_cast<double>(state.WaveStream->size());
    QElapsedTimer timer;
    timer.start();
    player.Play(state.WaveStream);
    const double ms = timer.nsecsElapsed() / 1e6;
    slowestPlayMs = std::max(slowestPlayMs, ms);
    if (state.WaveStream->size() == kLargestImage) {
      slowestLargestPlayMs = std::max(slowestLargestPlayMs, ms);
    }
    playing = playing && player.IsPlaying();
    RunEventLoopFor(20);  // the sink starts reading
    const size_t alive = static_cast<size_t>(
        std::count_if(built.begin(), built.end(), [](const auto& w) { return !w.expired(); }));
    mostAlive = std::max(mostAlive, alive);
    const int n = i + 1;
    if (n == 1 || n == 10 || n == 50 || n == 100 || n % 200 == 0 || n == count) {
      const double peak = StatusBytes("VmHWM");
      std::printf("%6d %14.1f %14.1f %14.1f %8zu\n", n, builtBytes / kMiB, peak / kMiB,
                  (peak - baseline) / kMiB, alive);
    }
  }
  player.Stop();
  state.WaveStream.reset();
  const size_t aliveAtEnd = static_cast<size_t>(
      std::count_if(built.begin(), built.end(), [](const auto& w) { return !w.expired(); }));
  const double growth = StatusBytes("VmHWM") - baseline;
  std::printf("every Play found a sound device: %s\n", playing ? "yes" : "NO (figures invalid)");
  std::printf("images alive at once: at most %zu; after Stop and release: %zu\n", mostAlive,
              aliveAtEnd);
  std::printf("Play call: slowest %.3f ms, slowest for a %.2f MiB image %.3f ms\n", slowestPlayMs,
              kLargestImage / kMiB, slowestLargestPlayMs);
  std::printf(
      "peak over baseline: %.1f MiB = %.2f largest images; keeping every image: %.1f MiB "
      "(ratio %.3f)\n",
      growth / kMiB, growth / kLargestImage, builtBytes / kMiB, growth / builtBytes);
  return 0;
}

// SPDX-License-Identifier: MIT
// How long a Play call takes: the largest image (5.3 MB) against the smallest (22 KB), and an
// 8-bit image the player widens to 16 bits. Play only asks the server for a stream; the samples
// are handed over later from the player's own thread, so its time should not depend on the
// image's size. Ends with the ratio of the medians.
//
//   scripts/with-sound-server.sh build/bench/bench/audio/sorvel-audio-play-bench

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/WavePlayer.h"

namespace {

std::shared_ptr<const sorvel::WaveImage> Silent(uint16_t channels, uint16_t bytes, int32_t rate,
                                                int seconds) {
  auto image = std::make_shared<sorvel::WaveImage>(
      sorvel::WaveFormat{channels, bytes, rate, rate * seconds});
  image->AppendZeros(image->format().DataSize());
  return image;
}

void PlayRepeatedly(benchmark::State& state,
                    const std::shared_ptr<const sorvel::WaveImage>& image) {
  sorvel::WavePlayer player;
  for (auto _ : state) {
    player.Play(image);
    state.PauseTiming();
    if (!player.IsPlaying()) state.SkipWithError("no sound device: run with a sound server");
    QCoreApplication::processEvents();  // delivers any end signal, as the window's loop would
    state.ResumeTiming();
  }
  state.counters["MB"] = static_cast<double>(image->size()) / 1e6;
  player.Stop();
}

void BM_PlayLargest(benchmark::State& state) {
  PlayRepeatedly(state, Silent(2, 2, 44100, 30));
}
void BM_PlaySmallest(benchmark::State& state) {
  PlayRepeatedly(state, Silent(1, 1, 22050, 1));
}
void BM_PlayWidened(benchmark::State& state) {
  PlayRepeatedly(state, Silent(2, 1, 22050, 30));
}
BENCHMARK(BM_PlayLargest)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(3);
BENCHMARK(BM_PlaySmallest)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(3);
BENCHMARK(BM_PlayWidened)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(3);

// Keeps the medians to print their ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.aggregate_name == "median")
        medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const double small = medians_["BM_PlaySmallest"];
    if (small <= 0) return;
    std::printf("median Play time, 5.3 MB image / 22 KB image: %.2f\n",
                medians_["BM_PlayLargest"] / small);
    std::printf("median Play time, 8-bit 1.3 MB image / 22 KB image: %.2f\n",
                medians_["BM_PlayWidened"] / small);
  }

 private:
  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

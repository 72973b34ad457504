// How long a Play call takes: the largest image (5.3 MB) against the smallest (22 KB), directly
// and through conversion, beside copying the largest image once. Play hands the image to the sink
// without copying it, so its time should not depend on the image's size.
//
//   scripts/with-sound-server.sh build/audio/bench/audio/sorvel-audio-play-bench

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstring>
#include <memory>
#include <vector>

#include "WavePlayer.h"

namespace {

std::shared_ptr<const sorvel::WaveImage> Silent(uint16_t channels, uint16_t bytes, int32_t rate,
                                                int seconds) {
  auto image = std::make_shared<sorvel::WaveImage>(
      sorvel::WaveFormat{channels, bytes, rate, rate * seconds});
  image->AppendZeros(image->format().DataSize());
  return image;
}

void PlayRepeatedly(benchmark::State& state, const std::shared_ptr<const sorvel::WaveImage>& image,
                    sorvel::AcceptsFormat alsoRequired) {
  sorvel::WavePlayer player(std::move(alsoRequired));
  for (auto _ : state) {
    player.Play(image);
    state.PauseTiming();
    if (!player.IsPlaying()) state.SkipWithError("no sound device: run with a sound server");
    QCoreApplication::processEvents();  // lets the replaced sink go, as the window's loop would
    state.ResumeTiming();
  }
  state.counters["MB"] = static_cast<double>(image->size()) / 1e6;
  player.Stop();
}

bool Without8BitOr22050(const QAudioFormat& format) {
  return format.sampleFormat() != QAudioFormat::UInt8 && format.sampleRate() != 22050;
}

void BM_PlayLargest(benchmark::State& state) {
  PlayRepeatedly(state, Silent(2, 2, 44100, 30), {});
}
void BM_PlaySmallest(benchmark::State& state) {
  PlayRepeatedly(state, Silent(1, 1, 22050, 1), {});
}
void BM_PlayLargestConverted(benchmark::State& state) {
  PlayRepeatedly(state, Silent(2, 1, 22050, 30), Without8BitOr22050);
}
void BM_CopyLargest(benchmark::State& state) {
  const auto image = Silent(2, 2, 44100, 30);
  std::vector<uint8_t> copy(image->size());
  for (auto _ : state) {
    std::memcpy(copy.data(), image->data(), image->size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_PlayLargest)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(3);
BENCHMARK(BM_PlaySmallest)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(3);
BENCHMARK(BM_PlayLargestConverted)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(3);
BENCHMARK(BM_CopyLargest)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

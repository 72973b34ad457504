// SPDX-License-Identifier: MIT
// The reference build against the fast one, for the start-up tone and for the largest and most
// expensive image (30 s, 44100 Hz, 16-bit stereo, ten harmonics on both channels), with the fast
// build also per instruction set and thread count; then the same image at frequencies far above
// the audible range (100 kHz, 1 MHz, 1e300 Hz), as sines and as sawtooths, where every harmonic's
// phase needs its own exact reduction. Ends with the ratios of the medians.
//
//   build/bench/bench/synth/synth_bench
//   build/bench/bench/synth/synth_bench --benchmark_filter=worst   (the worst case only)
//   build/bench/bench/synth/synth_bench --benchmark_filter=fast/   (the fast builds only)

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/synth/MedianBench.h"
#include "panel/ToneSettings.h"
#include "synth/windowtone/FastRender.h"

namespace sorvel {
namespace {

TWaveParams StartUpTone() {
  ToneSettings s;
  Initialise(s);
  s.SampleRate = 22050;
  s.SampleCount = 3 * 22050;
  s.FormatMode = 1;
  return ParamsFromSettings(s);
}

// Both channels at full level with all ten harmonics, at different frequencies: a fifth apart.
TWaveParams WorstCase(double freq = 440, TWaveKind wave = wkSin) {
  ToneSettings s;
  Initialise(s);
  s.Freq[kLeft] = freq;
  s.Freq[kRight] = freq * (659.26 / 440);
  s.Wave[kLeft] = wave;
  s.Wave[kRight] = wave;
  s.Amp[kLeft] = 1.0;
  s.Amp[kRight] = 1.0;
  HarmonicsFromSliders(s, kLeft, {100, 90, 80, 70, 60, 50, 40, 30, 20, 10});
  HarmonicsFromSliders(s, kRight, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
  s.SampleRate = 44100;
  s.SampleCount = 30 * 44100;
  s.FormatMode = 4;
  return ParamsFromSettings(s);
}

void Reference(benchmark::State& state, const TWaveParams& p) {
  for (auto _ : state) benchmark::DoNotOptimize(RenderReference(p, nullptr));
}

void Fast(benchmark::State& state, const TWaveParams& p, FastRenderOptions options) {
  FastRenderStats stats;
  for (auto _ : state) benchmark::DoNotOptimize(RenderFastWith(p, nullptr, options, &stats));
  state.counters["referenceSamples"] = static_cast<double>(stats.referenceSamples);
  state.counters["threads"] = stats.threads;
}

// Each tone's reference against its fast build, and every tone against the ordinary worst case.
void PrintRatios(const std::map<std::string, double>& medians) {
  for (const auto& [name, median] : medians) {
    if (name.rfind("reference/", 0) != 0) continue;
    const std::string tone = name.substr(std::string("reference/").size());
    const auto fast = medians.find("fast/" + tone);
    if (fast == medians.end()) continue;
    std::printf("%-24s reference median %9.2f ms, fast median %7.2f ms, reference / fast = %.0f\n",
                tone.c_str(), median, fast->second, median / fast->second);
  }
  // The ordinary worst case is the yardstick of a freeze-free build.
  const auto yardstick = medians.find("fast/worst");
  if (yardstick == medians.end()) return;
  for (const auto& [name, median] : medians) {
    if (name.rfind("fast/worst/", 0) != 0 && name.rfind("fast/high/", 0) != 0) continue;
    std::printf("%-32s fast median %7.2f ms = %.2f x fast/worst\n", name.c_str(), median,
                median / yardstick->second);
  }
}

void Register() {
  const TWaveParams startUp = StartUpTone(), worst = WorstCase();
  Measured(benchmark::RegisterBenchmark("reference/default", Reference, startUp), 5);
  Measured(benchmark::RegisterBenchmark("fast/default", Fast, startUp, FastRenderOptions{}), 15);
  Measured(benchmark::RegisterBenchmark("reference/worst", Reference, worst), 3)->Iterations(1);
  Measured(benchmark::RegisterBenchmark("fast/worst", Fast, worst, FastRenderOptions{}), 15);
  for (SimdLevel level : {SimdLevel::kSse2, SimdLevel::kAvx2, SimdLevel::kAvx512}) {
    if (!SimdLevelSupported(level)) continue;
    for (int threads : {1, 2}) {
      const std::string name =
          std::string("fast/worst/") + SimdLevelName(level) + "/threads:" + std::to_string(threads);
      Measured(benchmark::RegisterBenchmark(name.c_str(), Fast, worst,
                                            FastRenderOptions{level, threads}),
               9);
    }
  }
  // The reference needs several seconds for a high sine: one build per repetition.
  const struct {
    const char* name;
    double freq;
  } highs[] = {{"100kHz", 1e5}, {"1MHz", 1e6}, {"1e300Hz", 1e300}};
  for (const auto& high : highs) {
    for (TWaveKind wave : {wkSin, wkNok}) {
      const TWaveParams p = WorstCase(high.freq, wave);
      const std::string tone =
          std::string("high/") + (wave == wkSin ? "sine/" : "sawtooth/") + high.name;
      Measured(benchmark::RegisterBenchmark(("reference/" + tone).c_str(), Reference, p), 3)
          ->Iterations(1);
      Measured(benchmark::RegisterBenchmark(("fast/" + tone).c_str(), Fast, p, FastRenderOptions{}),
               15);
    }
  }
}

}  // namespace
}  // namespace sorvel

int main(int argc, char** argv) {
  return sorvel::RunBenchmarks(argc, argv, sorvel::Register, sorvel::PrintRatios);
}

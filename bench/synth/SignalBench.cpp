// SPDX-License-Identifier: MIT
// The test-signal mode's block renderer: 10 s at 48000 Hz, 24-bit stereo (the format of the
// comparison with other generators), rendered in 1 MiB blocks into one reused buffer as
// sorvel-render does: a 1 kHz sine, by instruction set and thread count, against the reference
// arithmetic; the same sine in float and 32-bit; an exponential sweep and pink noise; and 10 s of
// the sine past 2^21 frames, where the kernels give way to the reference arithmetic; the sine and
// pink noise in eight channels; ten harmonics and a triangle past 2^27 frames on each vector unit.
// Ends with the ratio of the reference's median to the fast one's.
//
//   build/bench/bench/synth/signal_bench
//   build/bench/bench/synth/signal_bench --benchmark_filter=sine   (the sine only)

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/synth/MedianBench.h"
#include "synth/testsignal/SignalRenderer.h"
#include "synth/windowtone/WaveKind.h"

namespace sorvel {
namespace {

constexpr int32_t kRate = 48000;
constexpr int64_t kFrames = 10 * kRate;
constexpr size_t kBlockBytes = 1 << 20;

TestSignal Stream(ChannelSignal signal, SampleEncoding encoding = SampleEncoding::kSigned24,
                  int channels = 2) {
  TestSignal testSignal;
  testSignal.format = {kRate, channels, encoding, kFrames};
  for (int c = 0; c < channels; ++c) testSignal.channel[c] = signal;
  return testSignal;
}

ChannelSignal Sine() {
  ChannelSignal s;
  s.freq = 1000;
  s.amp = 0.5011872336272722;  // -6 dBFS
  s.harm = {1};
  return s;
}

// The window's ten sliders 100, 90 .. 10.
ChannelSignal TenHarmonics() {
  ChannelSignal s = Sine();
  for (int k = 0; k < kHarmonicCount; ++k) s.harm[k] = (100 - 10 * k) / 550.0;
  return s;
}

ChannelSignal Shaped(int32_t wave) {
  ChannelSignal s = Sine();
  s.wave = wave;
  return s;
}

ChannelSignal ExpSweep() {
  ChannelSignal s;
  s.kind = SignalKind::kExpSweep;
  s.freq = 20;
  s.endFreq = 20000;
  s.amp = 0.5011872336272722;
  return s;
}

ChannelSignal Pink() {
  ChannelSignal s;
  s.kind = SignalKind::kPinkNoise;
  s.amp = 0.1;  // -20 dBFS RMS
  return s;
}

// Frames first .. first + kFrames - 1 of the test signal, block by block.
void Fast(benchmark::State& state, TestSignal testSignal, SignalRenderOptions options,
          int64_t first) {
  testSignal.format.frames += first;
  std::vector<uint8_t> block;
  int64_t referenceSamples = 0;
  for (auto _ : state) {
    SignalRenderer renderer(testSignal, options);
    renderer.SkipTo(first);
    const int64_t blockFrames = static_cast<int64_t>(kBlockBytes / renderer.FrameSize());
    block.resize(static_cast<size_t>(blockFrames) * renderer.FrameSize());
    for (int64_t done = first; done < testSignal.format.frames; done += blockFrames) {
      renderer.Next(std::min(blockFrames, testSignal.format.frames - done), block);
      benchmark::DoNotOptimize(block.data());
    }
    referenceSamples = renderer.ReferenceSamples();
  }
  state.counters["referenceSamples"] = static_cast<double>(referenceSamples);
}

void Reference(benchmark::State& state, const TestSignal& testSignal) {
  for (auto _ : state) benchmark::DoNotOptimize(RenderSignalReference(testSignal));
}

void PrintRatios(const std::map<std::string, double>& medians) {
  const auto reference = medians.find("reference/sine/s24");
  const auto fast = medians.find("fast/sine/s24");
  if (reference == medians.end() || fast == medians.end()) return;
  std::printf("sine/s24: reference median %.1f ms, fast median %.2f ms, reference / fast = %.0f\n",
              reference->second, fast->second, reference->second / fast->second);
}

void Register() {
  Measured(benchmark::RegisterBenchmark("fast/sine/s24", Fast, Stream(Sine()),
                                        SignalRenderOptions{}, int64_t{0}),
           15);
  for (SimdLevel level : {SimdLevel::kSse2, SimdLevel::kAvx2, SimdLevel::kAvx512}) {
    if (!SimdLevelSupported(level)) continue;
    for (int threads : {1, 2}) {
      const std::string name = std::string("fast/sine/s24/") + SimdLevelName(level) +
                               "/threads:" + std::to_string(threads);
      Measured(benchmark::RegisterBenchmark(name.c_str(), Fast, Stream(Sine()),
                                            SignalRenderOptions{level, threads}, int64_t{0}),
               9);
    }
  }
  Measured(benchmark::RegisterBenchmark("reference/sine/s24", Reference, Stream(Sine())), 3)
      ->Iterations(1);
  Measured(
      benchmark::RegisterBenchmark("fast/sine/f32", Fast, Stream(Sine(), SampleEncoding::kFloat32),
                                   SignalRenderOptions{}, int64_t{0}),
      9);
  Measured(
      benchmark::RegisterBenchmark("fast/sine/s32", Fast, Stream(Sine(), SampleEncoding::kSigned32),
                                   SignalRenderOptions{}, int64_t{0}),
      9);
  Measured(benchmark::RegisterBenchmark("fast/expSweep/s24", Fast, Stream(ExpSweep()),
                                        SignalRenderOptions{}, int64_t{0}),
           9);
  Measured(benchmark::RegisterBenchmark("fast/pink/s24", Fast, Stream(Pink()),
                                        SignalRenderOptions{}, int64_t{0}),
           9);
  // 7.1: the sine computed once and copied to the other seven channels; pink noise made for
  // each of the eight.
  Measured(benchmark::RegisterBenchmark("fast/sine/s24/channels:8", Fast,
                                        Stream(Sine(), SampleEncoding::kSigned24, 8),
                                        SignalRenderOptions{}, int64_t{0}),
           9);
  Measured(benchmark::RegisterBenchmark("fast/pink/s24/channels:8", Fast,
                                        Stream(Pink(), SampleEncoding::kSigned24, 8),
                                        SignalRenderOptions{}, int64_t{0}),
           9);
  Measured(benchmark::RegisterBenchmark("fast/sine/s24/past2^21frames", Fast, Stream(Sine()),
                                        SignalRenderOptions{}, int64_t{1} << 22),
           3)
      ->Iterations(1);
  // Far frames on each vector unit, two threads: the harmonics' exact reduction in doubles and
  // the shaped waves on the reference's own phase, from 2^27 frames on (the last of ten minutes
  // at 192 kHz), so that no unit's speed rests on another's instructions.
  for (SimdLevel level : {SimdLevel::kSse2, SimdLevel::kAvx2, SimdLevel::kAvx512}) {
    if (!SimdLevelSupported(level)) continue;
    for (const auto& [name, tone] :
         {std::pair{"tenHarmonics", TenHarmonics()}, std::pair{"triangle", Shaped(wkTri)}}) {
      const std::string label =
          std::string("fast/") + name + "/s24/past2^27frames/" + SimdLevelName(level);
      Measured(benchmark::RegisterBenchmark(label.c_str(), Fast, Stream(tone),
                                            SignalRenderOptions{level, 2}, int64_t{1} << 27),
               5);
    }
  }
}

}  // namespace
}  // namespace sorvel

int main(int argc, char** argv) {
  return sorvel::RunBenchmarks(argc, argv, sorvel::Register, sorvel::PrintRatios);
}

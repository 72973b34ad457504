// SPDX-License-Identifier: MIT
#pragma once
// What the core's benchmarks share: wall-clock medians of repeated runs, kept by the reporter so
// that each benchmark can print its own ratios after the table.

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace sorvel {

// Milliseconds of wall-clock time (the fast builds run on every core), medians of `repetitions`.
inline benchmark::internal::Benchmark* Measured(benchmark::internal::Benchmark* b,
                                                int repetitions) {
  return b->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Repetitions(repetitions)
      ->ReportAggregatesOnly(true);
}

// The console table, keeping every median in milliseconds by benchmark name.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.aggregate_name == "median") {
        medians_[run.run_name.function_name] =
            run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
            benchmark::GetTimeUnitMultiplier(run.time_unit);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  const std::map<std::string, double>& medians() const { return medians_; }

 private:
  std::map<std::string, double> medians_;
};

// The body of a benchmark program: registers, runs, then prints the ratios from the medians.
inline int RunBenchmarks(int argc, char** argv, const std::function<void()>& registerAll,
                         const std::function<void(const std::map<std::string, double>&)>& ratios) {
  registerAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  ratios(reporter.medians());
  benchmark::Shutdown();
  return 0;
}

}  // namespace sorvel

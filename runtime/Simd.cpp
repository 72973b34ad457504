// SPDX-License-Identifier: MIT
#include "runtime/Simd.h"

namespace sorvel {

// Tests processor features against what each level's copies need, and from that settles the widest
// usable level once per process. The support check, the fallback and the list of levels all
// compare against that cached answer. This holds only while SimdLevel declares its values from
// narrowest to widest.
bool RunsSimdLevel(const CpuFeatures& cpu, SimdLevel level) {
  // A processor with AVX2 but no FMA drops to the baseline, since the AVX2 copies may contain FMA
  // instructions.
  const bool avx2 = cpu.avx2 && cpu.fma;
  switch (level) {
    case SimdLevel::kAvx512:
      return avx2 && cpu.avx512f && cpu.avx512dq;
    case SimdLevel::kAvx2:
      return avx2;
    case SimdLevel::kSse2:
      return true;
  }
  return false;
}

SimdLevel BestSimdLevel() {
  static const SimdLevel best = [] {
#if defined(__x86_64__)
    // Widest first, because the first level that passes is returned.
    for (SimdLevel level : {SimdLevel::kAvx512, SimdLevel::kAvx2}) {
      if (RunsSimdLevel(ThisCpu(), level)) return level;
    }
#endif
    return SimdLevel::kSse2;
  }();
  return best;
}

bool SimdLevelSupported(SimdLevel level) {
  // With kAvx2 (1) as the best, kSse2 (0) passes and kAvx512 (2) does not.
  return static_cast<int>(level) <= static_cast<int>(BestSimdLevel());
}

SimdLevel UsableSimdLevel(SimdLevel level) {
  return SimdLevelSupported(level) ? level : BestSimdLevel();
}

const char* SimdLevelName(SimdLevel level) {
#if defined(__x86_64__)
  constexpr const char* kNames[] = {"sse2", "avx2", "avx512"};
#else
  constexpr const char* kNames[] = {"baseline", "avx2", "avx512"};
#endif
  // The enum value is the index, so the names must keep the order of SimdLevel.
  return kNames[static_cast<int>(level)];
}

std::vector<SimdLevel> SupportedSimdLevels() {
  std::vector<SimdLevel> levels;
  for (SimdLevel level : {SimdLevel::kSse2, SimdLevel::kAvx2, SimdLevel::kAvx512}) {
    if (SimdLevelSupported(level)) levels.push_back(level);
  }
  return levels;
}

}  // namespace sorvel

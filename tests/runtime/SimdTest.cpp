// SPDX-License-Identifier: MIT
#include "runtime/Simd.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

// What each level asks of the processor: a level runs only where every feature its copies are
// compiled for is there, so a processor with AVX2 but not FMA, or AVX-512F but not DQ, is held to
// the level below.
TEST(SimdTest, EachLevelNeedsEveryFeatureItIsCompiledFor) {
  struct Case {
    CpuFeatures cpu;
    bool avx2, avx512;
  };
  const Case cases[] = {
      {{}, false, false},
      {{.avx2 = true}, false, false},
      {{.fma = true}, false, false},
      {{.avx2 = true, .fma = true}, true, false},
      {{.avx2 = true, .fma = true, .avx512f = true}, true, false},
      {{.avx2 = true, .fma = true, .avx512dq = true}, true, false},
      {{.avx2 = true, .fma = true, .avx512f = true, .avx512dq = true}, true, true},
      {{.avx2 = true, .avx512f = true, .avx512dq = true}, false, false},
  };
  for (const Case& c : cases) {
    const CpuFeatures& f = c.cpu;
    SCOPED_TRACE(testing::Message() << "avx2 " << f.avx2 << ", fma " << f.fma << ", avx512f "
                                    << f.avx512f << ", avx512dq " << f.avx512dq);
    EXPECT_TRUE(RunsSimdLevel(f, SimdLevel::kSse2));
    EXPECT_EQ(RunsSimdLevel(f, SimdLevel::kAvx2), c.avx2);
    EXPECT_EQ(RunsSimdLevel(f, SimdLevel::kAvx512), c.avx512);
  }
}

TEST(SimdTest, TheBestLevelIsTheWidestThisProcessorRuns) {
  const SimdLevel best = BestSimdLevel();
#if defined(__x86_64__)
  EXPECT_TRUE(RunsSimdLevel(ThisCpu(), best));
  if (best != SimdLevel::kAvx512) {
    EXPECT_FALSE(RunsSimdLevel(ThisCpu(), static_cast<SimdLevel>(static_cast<int>(best) + 1)));
  }
#else
  EXPECT_EQ(best, SimdLevel::kSse2);
#endif
  const std::vector<SimdLevel> supported = SupportedSimdLevels();
  ASSERT_FALSE(supported.empty());
  EXPECT_EQ(supported.front(), SimdLevel::kSse2);
  EXPECT_EQ(supported.back(), best);
}

// A body that reports the level it was compiled for.
struct CompiledLevel {
  template <SimdLevel kLevel>
  static SimdLevel At(int* calls) {
    ++*calls;
    return kLevel;
  }
};

// RunAt calls the copy of the level asked for where the processor runs it, else the widest copy
// it runs; arguments reach the body, and its result comes back.
TEST(SimdTest, RunAtCallsTheCopyOfTheUsableLevel) {
  for (SimdLevel level : {SimdLevel::kSse2, SimdLevel::kAvx2, SimdLevel::kAvx512}) {
    int calls = 0;
    const SimdLevel ran = RunAt<CompiledLevel>(level, &calls);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ran, SimdLevelSupported(level) ? level : BestSimdLevel()) << SimdLevelName(level);
    EXPECT_EQ(UsableSimdLevel(level), ran);
  }
}

int Twice(int x) {
  return 2 * x;
}

TEST(SimdTest, RunAtRunsAPlainFunctionOnEveryLevel) {
  for (SimdLevel level : {SimdLevel::kSse2, SimdLevel::kAvx2, SimdLevel::kAvx512}) {
    EXPECT_EQ(RunAt<Twice>(level, 21), 42) << SimdLevelName(level);
  }
}

}  // namespace
}  // namespace sorvel

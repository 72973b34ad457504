// SPDX-License-Identifier: MIT
#include "runtime/CpuFeatures.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

// Our short probe must see what the compiler's full one sees (CPUID bits and the registers the
// system saves), or a kernel would run where it cannot, or never run.
TEST(CpuFeaturesTest, AgreeWithTheCompilersProbe) {
  const CpuFeatures& cpu = ThisCpu();
#if defined(__x86_64__)
  __builtin_cpu_init();
  EXPECT_EQ(cpu.avx2, __builtin_cpu_supports("avx2") != 0);
  EXPECT_EQ(cpu.fma, __builtin_cpu_supports("fma") != 0);
  EXPECT_EQ(cpu.avx512f, __builtin_cpu_supports("avx512f") != 0);
  EXPECT_EQ(cpu.avx512dq, __builtin_cpu_supports("avx512dq") != 0);
#else
  EXPECT_FALSE(cpu.avx2 || cpu.fma || cpu.avx512f || cpu.avx512dq);
#endif
}

}  // namespace
}  // namespace sorvel

// SPDX-License-Identifier: MIT
#include "runtime/CpuFeatures.h"

#include <cstdint>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace sorvel {
namespace {

// Three CPUID leaves and XCR0, no more: on a virtual machine every CPUID traps to the hypervisor,
// and the compiler's own probe behind __builtin_cpu_supports reads a dozen leaves as every program
// starts, a delay a short render notices (README, "Measurements").
CpuFeatures Read() {
  CpuFeatures cpu;
#if defined(__x86_64__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid_max(0, nullptr) < 7) return cpu;
  // __cpuid, not __get_cpuid, which would read leaf 0 again.
  __cpuid(1, a, b, c, d);
  // The vector registers are usable only where the system saves them: XCR0 bits 1-2 for the
  // 256-bit state, 5-7 for the AVX-512 state as well.
  if ((c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) return cpu;
  uint32_t low = 0, high = 0;
  asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  const uint64_t xcr0 = (uint64_t{high} << 32) | low;
  const bool wide = (xcr0 & 0x6) == 0x6;
  const bool widest = wide && (xcr0 & 0xE0) == 0xE0;
  const bool fma = (c & bit_FMA) != 0;
  __cpuid_count(7, 0, a, b, c, d);
  cpu.avx2 = wide && (b & bit_AVX2) != 0;
  cpu.fma = wide && fma;
  cpu.avx512f = widest && (b & bit_AVX512F) != 0;
  cpu.avx512dq = cpu.avx512f && (b & bit_AVX512DQ) != 0;
#endif
  return cpu;
}

}  // namespace

const CpuFeatures& ThisCpu() {
  static const CpuFeatures cpu = Read();
  return cpu;
}

}  // namespace sorvel

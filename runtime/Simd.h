// SPDX-License-Identifier: MIT
#pragma once
// The processor's vector units as levels, and the one way the sample arithmetic runs a loop on
// one. A loop is written once, as a body of always-inline code; RunAt compiles a copy of it per
// level, each under that level's target attribute so that the vectoriser widens it for that unit,
// and at run time calls the copy of the level asked for. Every copy gives the same bits: the
// arithmetic is built without contraction into fused multiply-adds (-ffp-contract=off), so a wider
// unit computes each element as the baseline does, and the tests compare every level's output.

#include <utility>
#include <vector>

#include "runtime/CpuFeatures.h"

namespace sorvel {

// kSse2 is the baseline, which every x86-64 has; on other architectures it stands for the target's
// default instruction set and is the only level. Each level includes those below it.
enum class SimdLevel { kSse2, kAvx2, kAvx512 };

// What the copies of each level are compiled for (their target attribute, which takes a string
// literal, hence macros) and so what the processor must offer to run them:
//   kAvx2    "avx2,fma"                    CpuFeatures avx2 and fma
//   kAvx512  "avx512f,avx512dq,avx2,fma"   CpuFeatures avx512f, avx512dq, avx2 and fma
// FMA is AVX2's companion rather than part of it, and a body uses it only where it asks for a
// fused operation by name; avx512dq gives the 64-bit integer multiplications and conversions.
#define SORVEL_TARGET_AVX2 "avx2,fma"
#define SORVEL_TARGET_AVX512 "avx512f,avx512dq,avx2,fma"

// Whether a processor with the features `cpu` runs the copies of `level`.
bool RunsSimdLevel(const CpuFeatures& cpu, SimdLevel level);

// The widest level this processor (and its operating system) runs.
SimdLevel BestSimdLevel();
// Whether this processor runs `level`: every level up to BestSimdLevel().
bool SimdLevelSupported(SimdLevel level);
// `level` where this processor runs it, else the widest level it runs.
SimdLevel UsableSimdLevel(SimdLevel level);
// "sse2" ("baseline" on other architectures), "avx2" or "avx512".
const char* SimdLevelName(SimdLevel level);
// The levels this processor runs, the baseline first: what tests and benchmarks compare.
std::vector<SimdLevel> SupportedSimdLevels();

namespace simd_detail {

// The copies. flatten inlines every call of the body into its copy, so that the helpers a body
// calls are compiled for the level as well rather than called as baseline code.
template <class Body, class... Arguments>
[[gnu::flatten]] auto OnBaseline(Arguments&&... arguments) {
  return Body::template At<SimdLevel::kSse2>(std::forward<Arguments>(arguments)...);
}
#if defined(__x86_64__)
template <class Body, class... Arguments>
[[gnu::target(SORVEL_TARGET_AVX2), gnu::flatten]] auto OnAvx2(Arguments&&... arguments) {
  return Body::template At<SimdLevel::kAvx2>(std::forward<Arguments>(arguments)...);
}
template <class Body, class... Arguments>
[[gnu::target(SORVEL_TARGET_AVX512), gnu::flatten]] auto OnAvx512(Arguments&&... arguments) {
  return Body::template At<SimdLevel::kAvx512>(std::forward<Arguments>(arguments)...);
}
#endif

// A body that is the same code on every level.
template <auto kFunction>
struct SameOnEveryLevel {
  template <SimdLevel, class... Arguments>
  [[gnu::always_inline]] static inline auto At(Arguments&&... arguments) {
    return kFunction(std::forward<Arguments>(arguments)...);
  }
};

}  // namespace simd_detail

// Runs Body::At<L>(arguments...) compiled for L = UsableSimdLevel(level): a body whose code
// differs by level (a type with a static member template At<SimdLevel>).
template <class Body, class... Arguments>
auto RunAt(SimdLevel level, Arguments&&... arguments) {
#if defined(__x86_64__)
  switch (UsableSimdLevel(level)) {
    case SimdLevel::kAvx512:
      return simd_detail::OnAvx512<Body>(std::forward<Arguments>(arguments)...);
    case SimdLevel::kAvx2:
      return simd_detail::OnAvx2<Body>(std::forward<Arguments>(arguments)...);
    case SimdLevel::kSse2:
      break;
  }
#else
  (void)level;
#endif
  return simd_detail::OnBaseline<Body>(std::forward<Arguments>(arguments)...);
}

// Runs kFunction(arguments...) compiled for UsableSimdLevel(level): the same loop on every level,
// an always-inline function.
template <auto kFunction, class... Arguments>
auto RunAt(SimdLevel level, Arguments&&... arguments) {
  return RunAt<simd_detail::SameOnEveryLevel<kFunction>>(level,
                                                         std::forward<Arguments>(arguments)...);
}

}  // namespace sorvel

// SPDX-License-Identifier: MIT
#pragma once
// What this processor, and the operating system that saves its registers, lets the vector code
// use. Read once, on first use.

namespace sorvel {

struct CpuFeatures {
  bool avx2 = false;
  bool fma = false;
  bool avx512f = false;
  bool avx512dq = false;
};

// All false on processors other than x86-64.
const CpuFeatures& ThisCpu();

}  // namespace sorvel

// SPDX-License-Identifier: MIT
#pragma once
// Running out of address space on purpose, as a crowded or fragmented machine does: a limit on the
// process's size a little above what it already spans, for as long as an object lives.

#include <sys/resource.h>

#include <fstream>
#include <string>

namespace sorvel::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;  // GCC
#elif defined(__has_feature)
inline constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);  // clang
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// Why a test of the limit is skipped under AddressSanitizer.
inline constexpr const char* kNoLimitUnderAsan =
    "meaningless under AddressSanitizer: its shadow memory spans terabytes and its own allocator "
    "ends the process when the address space runs out";

// The process's virtual size in KiB, -1 when it cannot be read.
inline long VirtualMemoryKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmSize:", 0) == 0) return std::stol(line.substr(7));
  }
  return -1;
}

// Limits the address space to what the process spans now plus `headroomKiB` (0..2^40) until
// destroyed; Set() says whether the limit took.
class AddressSpaceLimit {
 public:
  explicit AddressSpaceLimit(long headroomKiB) {
    const long used = VirtualMemoryKiB();
    if (used <= 0 || ::getrlimit(RLIMIT_AS, &original_) != 0) return;
    rlimit tight = original_;
    tight.rlim_cur = static_cast<rlim_t>(used + headroomKiB) * 1024;
    set_ = ::setrlimit(RLIMIT_AS, &tight) == 0;
  }
  ~AddressSpaceLimit() { Lift(); }
  AddressSpaceLimit(const AddressSpaceLimit&) = delete;
  AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

  bool Set() const { return set_; }
  // Restores the limit there was; returns whether it was restored (true when none was set).
  bool Lift() {
    if (!set_) return true;
    set_ = false;
    return ::setrlimit(RLIMIT_AS, &original_) == 0;
  }

 private:
  rlimit original_{};
  bool set_ = false;
};

}  // namespace sorvel::test

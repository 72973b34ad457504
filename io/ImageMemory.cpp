// SPDX-License-Identifier: MIT
#include "io/ImageMemory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace sorvel {
namespace {

constexpr size_t kMappedFrom = size_t{1} << 20;
constexpr size_t kHugePage = size_t{2} << 20;

size_t MappedSize(size_t bytes) {
  return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

// Asks for huge pages and for every page to be present and writable now. Both are requests: on a
// kernel or configuration without them the pages simply arrive on first write.
void PrepareForWriting(void* memory, size_t size) {
#ifdef MADV_HUGEPAGE
  ::madvise(memory, size, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
  ::madvise(memory, size, MADV_POPULATE_WRITE);
#endif
}

}  // namespace

void* AllocateImageMemory(size_t bytes) {
  if (bytes < kMappedFrom) {
    if (void* memory = std::malloc(bytes == 0 ? 1 : bytes)) return memory;
    throw std::bad_alloc();
  }
  // Whole huge pages on a huge-page boundary: map one page more than needed, then give back the
  // unaligned head and the tail.
  const size_t size = MappedSize(bytes);
  void* mapped =
      ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) ::munmap(mapped, aligned - start);
  if (const size_t tail = start + size + kHugePage - (aligned + size)) {
    ::munmap(reinterpret_cast<void*>(aligned + size), tail);
  }
  void* memory = reinterpret_cast<void*>(aligned);
  PrepareForWriting(memory, size);
  return memory;
}

void FreeImageMemory(void* memory, size_t bytes) {
  if (bytes < kMappedFrom) {
    std::free(memory);
  } else {
    ::munmap(memory, MappedSize(bytes));
  }
}

}  // namespace sorvel

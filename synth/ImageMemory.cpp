/*
 * Serves requests under 1 MiB from malloc and the rest from mmap, deciding by size alone both when
 * allocating and when freeing.
 */
#include "ImageMemory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace sorvel {
namespace {

constexpr size_t kMappedFrom = size_t{1} << 20;

#ifdef MAP_POPULATE
constexpr int kMapFlags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE;
#else
constexpr int kMapFlags = MAP_PRIVATE | MAP_ANONYMOUS;
#endif

}  // namespace

void* AllocateImageMemory(size_t bytes) {
  if (bytes < kMappedFrom) {
    // malloc(0) may return null, which would read as failure here.
    if (void* memory = std::malloc(bytes == 0 ? 1 : bytes)) return memory;
    throw std::bad_alloc();
  }
  void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, kMapFlags, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  return memory;
}

// `bytes` must be the size given at allocation, as it picks the release call and the length
// unmapped.
void FreeImageMemory(void* memory, size_t bytes) {
  if (bytes < kMappedFrom) {
    std::free(memory);
  } else {
    ::munmap(memory, bytes);
  }
}

}  // namespace sorvel

// SPDX-License-Identifier: MIT
#pragma once
// Memory for the bytes of large images.
//
// A fresh buffer written page by page takes a page fault for every 4 KiB, each one expensive under
// a hypervisor: for a large image several times the cost of computing its samples, and populating
// its 4 KiB pages in one call still leaves much of that (README, "Measurements"). Buffers of 1 MiB
// and more are therefore mapped in whole 2 MiB huge pages, populated by the kernel in one call.
// Smaller ones come from the ordinary heap.

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace sorvel {

// The raw allocation behind ImageAllocator: size in bytes, any size >= 0.
void* AllocateImageMemory(size_t bytes);
void FreeImageMemory(void* memory, size_t bytes);

template <class T>
struct ImageAllocator {
  using value_type = T;

  ImageAllocator() = default;
  template <class U>
  ImageAllocator(const ImageAllocator<U>&) {}

  T* allocate(size_t n) { return static_cast<T*>(AllocateImageMemory(n * sizeof(T))); }
  // Bytes appended by resize are left as they are: their writer fills them, and a first write is
  // all the touching fresh pages need.
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  void deallocate(T* p, size_t n) { FreeImageMemory(p, n * sizeof(T)); }

  template <class U>
  bool operator==(const ImageAllocator<U>&) const {
    return true;
  }
};

using ImageBytes = std::vector<uint8_t, ImageAllocator<uint8_t>>;

}  // namespace sorvel

#pragma once
// Allocator for the token list. The list of a large unit runs to hundreds of
// megabytes, and first-touch page faults then cost more than the scan itself;
// large buffers are therefore aligned to and advised for huge pages.
#include <cstddef>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace quor_rtl_compiler::lex {

inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

template <class T>
struct BulkAllocator {
  using value_type = T;

  BulkAllocator() = default;
  template <class U>
  BulkAllocator(const BulkAllocator<U>&) {}   // NOLINT: rebinding is implicit by design

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T) - kHugePageBytes) throw std::bad_alloc();
    std::size_t bytes = n * sizeof(T);
    if (bytes < kHugePageBytes) return static_cast<T*>(::operator new(bytes));
    std::size_t rounded = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    void* p = std::aligned_alloc(kHugePageBytes, rounded);
    if (p == nullptr) throw std::bad_alloc();
    // Advice only: without huge pages the buffer works the same.
    (void)::madvise(p, rounded, MADV_HUGEPAGE);
    return static_cast<T*>(p);
  }

  void deallocate(T* p, std::size_t n) noexcept {
    if (n * sizeof(T) < kHugePageBytes) {
      ::operator delete(p);
    } else {
      std::free(p);
    }
  }

  template <class U>
  bool operator==(const BulkAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace quor_rtl_compiler::lex

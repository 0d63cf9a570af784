#pragma once
// Allocator for the token list. The list of a large unit runs to hundreds of
// megabytes; large buffers are aligned to huge pages so that a kernel that
// backs every mapping with them can. They are not advised for huge pages:
// where the kernel compacts memory for advised mappings on first touch, a
// busy machine stalls the lexer for far longer than ordinary page faults.
#include <cstddef>
#include <cstdlib>
#include <new>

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

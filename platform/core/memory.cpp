#include "platform/core/memory.h"

#include <sys/mman.h>

namespace vl {

void AdviseHugePages(const void* block, size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kPageMask = 4095;
  if (!block || bytes < kHugePageThreshold) return;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kPageMask) & ~kPageMask;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~kPageMask;
  if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}

void ReserveLarge(std::vector<uint8_t>& buffer, size_t n) {
  if (n <= buffer.capacity()) return;
  const bool fresh = buffer.empty();
  buffer.reserve(n);
  // Pages already written are past advice; a fresh block is wholly untouched.
  if (fresh) AdviseHugePages(buffer.data(), buffer.capacity());
}

}  // namespace vl

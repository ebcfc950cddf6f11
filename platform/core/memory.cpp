#include "platform/core/memory.h"

#include <sys/mman.h>

#include <cstdlib>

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

uint8_t* AllocateLargeBlock(size_t bytes) {
  constexpr size_t kHugePage = size_t(2) << 20;
  if (bytes < kHugePageThreshold) return static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
  // glibc maps a large malloc block at a page boundary plus its header, which leaves the first
  // and last 2 MiB stretches to small pages; an aligned block of whole huge pages has none such.
  const size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  void* p = std::aligned_alloc(kHugePage, rounded);
  if (p) AdviseHugePages(p, rounded);  // only advice: a refusal changes nothing
  return static_cast<uint8_t*>(p);
}

void FreeLargeBlock::operator()(uint8_t* p) const noexcept { std::free(p); }

}  // namespace vl

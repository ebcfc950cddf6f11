#include "platform/core/memory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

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

namespace {

size_t WholePages(size_t bytes) { return (bytes + 4095) & ~size_t(4095); }

}  // namespace

uint8_t* MapBlock(size_t bytes) {
  void* p = ::mmap(nullptr, WholePages(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  AdviseHugePages(p, WholePages(bytes));
  return static_cast<uint8_t*>(p);
}

uint8_t* RemapBlock(uint8_t* block, size_t oldBytes, size_t newBytes) {
  void* p = ::mremap(block, WholePages(oldBytes), WholePages(newBytes), MREMAP_MAYMOVE);
  if (p == MAP_FAILED) return nullptr;
  if (newBytes > oldBytes) AdviseHugePages(p, WholePages(newBytes));
  return static_cast<uint8_t*>(p);
}

void UnmapBlock(uint8_t* block, size_t bytes) {
  if (block) ::munmap(block, WholePages(bytes));
}

void ReleasePages(const uint8_t* from, const uint8_t* to) {
#ifdef MADV_DONTNEED
  constexpr uintptr_t kPageMask = 4095;
  // Only whole pages: the memory system keeps its own records in the bytes around a block.
  const uintptr_t start = (reinterpret_cast<uintptr_t>(from) + kPageMask) & ~kPageMask;
  const uintptr_t end = reinterpret_cast<uintptr_t>(to) & ~kPageMask;
  if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
#else
  (void)from;
  (void)to;
#endif
}

void CopyOutReleasing(uint8_t* target, uint8_t* source, size_t n) {
  constexpr size_t kStep = size_t(1) << 20;
  for (size_t done = 0; done < n;) {
    const size_t step = std::min(kStep, n - done);
    std::memcpy(target + done, source + done, step);
    ReleasePages(source + done, source + done + step);
    done += step;
  }
}

void ReserveLarge(std::vector<uint8_t>& buffer, size_t n) {
  if (n <= buffer.capacity()) return;
  const bool fresh = buffer.empty();
  buffer.reserve(n);
  // Pages already written are past advice; a fresh block is wholly untouched.
  if (fresh) AdviseHugePages(buffer.data(), buffer.capacity());
}

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

// Large blocks freed by one call wait here for a later call of the process: their pages are in
// memory already, so a block taken again costs no page faults (on a fresh block of tens of
// megabytes those cost more than most work on its pixels). A few blocks at most, within a total;
// a block is taken for a request of at least half its size, so a small image never holds a big
// block that the next big image would want. The sanitizers' builds free at once, so that a use
// after free is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kKeptBlocks = 0;
#else
constexpr size_t kKeptBlocks = 4;
#endif
constexpr size_t kKeptBytes = size_t(256) << 20;

class FreedBlocks {
 public:
  // A kept block of at least bytes and at most about twice as many; nullptr when none is.
  void* Take(size_t bytes) {
    const std::lock_guard<std::mutex> hold(lock_);
    auto best = blocks_.end();
    for (auto it = blocks_.begin(); it != blocks_.end(); ++it)
      if (it->size >= bytes && it->size <= 2 * bytes + kHugePage && (best == blocks_.end() || it->size < best->size))
        best = it;
    if (best == blocks_.end()) return nullptr;
    void* p = best->block;
    total_ -= best->size;
    blocks_.erase(best);
    return p;
  }

  // Keeps the block, giving up the oldest ones that no longer fit; false when it is not kept.
  bool Keep(void* p, size_t size) {
    if (kKeptBlocks == 0 || size > kKeptBytes) return false;
    std::vector<void*> release;
    {
      const std::lock_guard<std::mutex> hold(lock_);
      while (!blocks_.empty() && (blocks_.size() >= kKeptBlocks || total_ + size > kKeptBytes)) {
        release.push_back(blocks_.front().block);
        total_ -= blocks_.front().size;
        blocks_.erase(blocks_.begin());
      }
      blocks_.push_back({p, size});
      total_ += size;
    }
    for (void* old : release) std::free(old);
    return true;
  }

 private:
  struct Block {
    void* block;
    size_t size;
  };
  std::mutex lock_;
  std::vector<Block> blocks_;  // oldest first
  size_t total_ = 0;
};

// Never destroyed: blocks may be freed by destructors of other static objects at exit.
FreedBlocks& Freed() {
  static FreedBlocks* freed = new FreedBlocks;
  return *freed;
}

}  // namespace

uint8_t* AllocateLargeBlock(size_t bytes) {
  if (bytes < kHugePageThreshold) return static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
  // glibc maps a large malloc block at a page boundary plus its header, which leaves the first
  // and last 2 MiB stretches to small pages; an aligned block of whole huge pages has none such.
  const size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  if (void* kept = Freed().Take(rounded)) return static_cast<uint8_t*>(kept);
  void* p = std::aligned_alloc(kHugePage, rounded);
  if (p) AdviseHugePages(p, rounded);  // only advice: a refusal changes nothing
  return static_cast<uint8_t*>(p);
}

void FreeLargeBlock::operator()(uint8_t* p) const noexcept {
  if (!p) return;
  const size_t size = malloc_usable_size(p);
  if (size >= kHugePageThreshold && Freed().Keep(p, size)) return;
  std::free(p);
}

}  // namespace vl

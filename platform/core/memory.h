// Large buffers and the memory system. On the machines we run on the first touch of a fresh page
// is expensive (a page fault, then the kernel zeroing the page); a buffer of tens of megabytes
// touched page by page costs more than the work done in it. Large buffers therefore ask for
// transparent huge pages, which are faulted in 2 MiB at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vl {

// Buffers from this size on ask for huge pages.
inline constexpr size_t kHugePageThreshold = size_t(4) << 20;

// Asks for huge pages over the whole pages of the block, before anything touches it. Nothing
// for a small block or where the system has no such advice.
void AdviseHugePages(const void* block, size_t bytes);

// Blocks mapped from the system by whole pages, for a buffer that grows to an unknown size: a
// mapped block grows by remapping its pages, which copies nothing. The lengths are those asked
// for; the pages they end in belong to the block. nullptr when memory runs out.
uint8_t* MapBlock(size_t bytes);
uint8_t* RemapBlock(uint8_t* block, size_t oldBytes, size_t newBytes);
void UnmapBlock(uint8_t* block, size_t bytes);

// Gives the pages wholly inside [from, to) back to the system, for a block that is read once from
// its start and freed right after: they read as zeros afterwards.
void ReleasePages(const uint8_t* from, const uint8_t* to);

// Copies n bytes out of a block that is freed right after, giving the block's pages back to the
// system as the copy passes them: a large block handed on from one owner to another costs its
// size once at any moment, not twice. The source reads as zeros where its pages went.
void CopyOutReleasing(uint8_t* target, uint8_t* source, size_t n);

// Reserves room for n bytes and, for a large reservation, asks for huge pages over it.
void ReserveLarge(std::vector<uint8_t>& buffer, size_t n);

// An uninitialised block for a buffer that is filled at once (pixels, a file's bytes), freed with
// FreeLargeBlock; nullptr when memory runs out. From kHugePageThreshold on the block starts on a
// huge-page boundary, so every one of its pages can be a huge page, and asks for them; such a
// block, once freed, is kept a while for the next request of about its size (a few blocks, at
// most 256 MiB in all), which then finds its pages already in memory.
uint8_t* AllocateLargeBlock(size_t bytes);

struct FreeLargeBlock {
  void operator()(uint8_t* p) const noexcept;
};
using LargeBlock = std::unique_ptr<uint8_t[], FreeLargeBlock>;

}  // namespace vl

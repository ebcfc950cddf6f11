#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/memory.h"

using namespace vl;

TEST(Memory, ReserveLargeReservesAndKeepsWhatIsThere) {
  std::vector<uint8_t> big;
  ReserveLarge(big, kHugePageThreshold * 2);
  EXPECT_GE(big.capacity(), kHugePageThreshold * 2);
  big.resize(kHugePageThreshold * 2, 7);  // the advised block is ordinary memory
  EXPECT_EQ(big.back(), 7);

  std::vector<uint8_t> small = {1, 2, 3};
  ReserveLarge(small, 100);
  ReserveLarge(small, 2);  // never shrinks
  EXPECT_GE(small.capacity(), 100u);
  EXPECT_EQ(small, (std::vector<uint8_t>{1, 2, 3}));
  AdviseHugePages(nullptr, kHugePageThreshold);
  AdviseHugePages(small.data(), small.size());
}

TEST(Memory, LargeBlocksStartOnAHugePage) {
  for (size_t bytes : {size_t(0), size_t(1), size_t(4096), kHugePageThreshold, kHugePageThreshold * 3 + 5}) {
    SCOPED_TRACE(bytes);
    const LargeBlock block(AllocateLargeBlock(bytes));
    ASSERT_NE(block, nullptr);
    if (bytes >= kHugePageThreshold) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block.get()) % (size_t(2) << 20), 0u);
    }
    if (bytes) {
      std::memset(block.get(), 5, bytes);  // the whole block is ours
      EXPECT_EQ(block[bytes - 1], 5);
    }
  }
}

TEST(Memory, AFreedLargeBlockServesTheNextRequestOfAboutItsSize) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' builds free every block at once, so that a use after free is caught";
#endif
  const size_t big = size_t(37) << 20;
  uint8_t* first = AllocateLargeBlock(big);
  ASSERT_NE(first, nullptr);
  std::memset(first, 1, big);
  FreeLargeBlock()(first);
  // A request of less than half its size gets a block of its own ...
  const LargeBlock small(AllocateLargeBlock(big / 3));
  ASSERT_NE(small, nullptr);
  EXPECT_NE(small.get(), first);
  // ... and one of about its size the kept block.
  const LargeBlock again(AllocateLargeBlock(big - 1000));
  EXPECT_EQ(again.get(), first);
}

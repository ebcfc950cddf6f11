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

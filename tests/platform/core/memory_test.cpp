#include <gtest/gtest.h>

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

#include "imageprocs/hash_tables.h"

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"

using namespace vl;

TEST(SimpleHash, ProbingAndLimits) {
  TSimpleHash h;
  EXPECT_EQ(h.GetIndex(5), -1);
  h.Insert(5, 50);
  h.Insert(4101, 41);  // same slot as 5
  h.Insert(5, 99);     // a second entry for the key: the first is found
  EXPECT_EQ(h.GetIndex(5), 50);
  EXPECT_EQ(h.GetIndex(4101), 41);
  h.Insert(-1, 7);  // the 32-bit pattern of -1 lands in the last slot
  h.Insert(-4097, 8);
  EXPECT_EQ(h.GetIndex(-1), 7);
  EXPECT_EQ(h.GetIndex(-4097), 8);
  EXPECT_EQ(h.GetIndex(-2), -1);

  TSimpleHash full;
  for (int i = 0; i < TSimpleHash::kSize; ++i) full.Insert(i * 3, i);
  EXPECT_EQ(full.GetIndex(3 * 4095), 4095);
  EXPECT_EQ(full.GetIndex(1), -1);  // absent key in a full table: one round, then -1
  try {
    full.Insert(1, 1);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), msg::kHashTableFull);
  }
}

TEST(ExpandingHash, GrowsAtAFifth) {
  TExpandingHash h;
  for (int i = 0; i < 818; ++i) h.Insert(i * 7919, i);
  EXPECT_EQ(h.HashLength(), 4096);
  h.Insert(818 * 7919, 818);
  EXPECT_EQ(h.HashLength(), 8192);
  EXPECT_EQ(h.FreeSpace(), 7373);
  EXPECT_EQ(h.Count(), 819);
  for (int i = 819; i < 1638; ++i) h.Insert(i * 7919, i);
  EXPECT_EQ(h.HashLength(), 16384);
  for (int i = 0; i < 1638; ++i) ASSERT_EQ(h.GetIndex(i * 7919), i);
  EXPECT_EQ(h.GetIndex(-5), -1);
}

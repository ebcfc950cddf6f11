/*
 * Pins down the bit and nibble helpers: bits count from 1 at the most significant end, and the
 * ordered form with true counts from the least significant end. Nibble 0 is the high half. A
 * position outside range reads as 0 and writes nothing.
 */
#include "imageprocs/bit_access.h"

#include <gtest/gtest.h>

using namespace vl;

TEST(Bits, GetSetBitAndNibble) {
  EXPECT_TRUE(GetBit(128, 1));
  EXPECT_FALSE(GetBit(128, 2));
  EXPECT_TRUE(GetBit(1, 8));
  EXPECT_FALSE(GetBit(255, 0));
  EXPECT_FALSE(GetBit(255, 9));
  EXPECT_TRUE(GetBitOrdered(1, 1, true));
  EXPECT_FALSE(GetBitOrdered(1, 1, false));

  struct Case { uint8_t b, n; bool v; uint8_t want; };
  // SetBit(0, 3, true) sets the third bit from the top, 32. Positions 0 and 9 leave 7 as it was.
  for (const Case& c : {Case{0, 3, true, 32}, Case{255, 8, false, 254}, Case{0, 1, true, 128},
                        Case{7, 0, true, 7}, Case{7, 9, false, 7}}) {
    uint8_t b = c.b;
    SetBit(b, c.n, c.v);
    EXPECT_EQ(b, c.want) << int(c.b) << " bit " << int(c.n);
  }

  EXPECT_EQ(GetNibble(0xA5, 0), 0xA);
  EXPECT_EQ(GetNibble(0xA5, 1), 5);
  EXPECT_EQ(GetNibble(0xA5, 2), 0);
  uint8_t b = 0xA5;
  SetNibble(b, 0, 3);
  EXPECT_EQ(b, 0x35);
  b = 0xA5;
  SetNibble(b, 1, 3);
  EXPECT_EQ(b, 0xA3);
  b = 0xA5;
  SetNibble(b, 2, 3);
  EXPECT_EQ(b, 0xA5);
}

/*
 * Tests for TBEMemoryStream: reads follow IsBigEndian, short reads zero-fill the missing bytes and
 * report how many they got, exact reads throw EReadError without moving the position, and writes
 * keep the host's byte order.
 */
#include "metadata/be_memory_stream.h"

#include <gtest/gtest.h>

using namespace vl;
using Bytes = std::vector<uint8_t>;

TEST(BEMemoryStream, ReadsInTheChosenOrder) {
  TBEMemoryStream s(Bytes{0x12, 0x34, 0x00, 0x00, 0x00, 0x08});
  EXPECT_FALSE(s.IsBigEndian);  // a new stream reads little-endian
  uint16_t w = 0;
  uint32_t l = 0;
  s.IsBigEndian = true;
  // Big-endian puts the first byte high: 0x12, 0x34 gives 0x1234.
  EXPECT_EQ(s.ReadShort(w), 2);
  EXPECT_EQ(w, 0x1234);
  EXPECT_EQ(s.ReadLong(l), 4);
  EXPECT_EQ(l, 8u);
  s.SetPosition(0);
  s.IsBigEndian = false;
  s.ReadShort(w);
  EXPECT_EQ(w, 0x3412);
  s.ReadLong(l);
  // Little-endian, the bytes 00 00 00 08 give 0x08000000.
  EXPECT_EQ(l, 8u << 24);
}

TEST(BEMemoryStream, ShortReadsFillZeroAndStayInside) {
  TBEMemoryStream s(Bytes{0xAB, 0xCD, 0xEF});
  s.SetPosition(1);
  EXPECT_EQ(s.Remaining(), 2);
  uint32_t l = 0xFFFFFFFF;
  // Only CD EF remain, so 2 is returned and the missing high bytes become zero: 0xEFCD.
  EXPECT_EQ(s.ReadLong(l), 2);
  EXPECT_EQ(l, 0xEFCDu);
  s.IsBigEndian = true;
  s.SetPosition(2);
  uint16_t w = 0xFFFF;
  EXPECT_EQ(s.ReadShort(w), 1);
  // The single byte EF lands in the high half when big-endian.
  EXPECT_EQ(w, 0xEF00);
  EXPECT_EQ(s.ReadShort(w), 0);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(s.Position(), 3);
}

TEST(BEMemoryStream, ExactReadsRaiseTheFormatsMessageWhenTheDataEnds) {
  TBEMemoryStream s(Bytes{0xAB, 0xCD, 0xEF});
  s.IsBigEndian = true;
  EXPECT_EQ(s.ReadShortExact(), 0xABCD);
  try {
    s.ReadShortExact(u"Damaged file");
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), u"Damaged file");
  }
  // The failed exact read left the position at 2.
  EXPECT_EQ(s.Position(), 2);
  s.SetPosition(0);
  EXPECT_THROW(s.ReadLongExact(), EReadError);
  EXPECT_EQ(s.Position(), 0);
  s.SetPosition(5);  // past the end
  EXPECT_THROW(s.ReadShortExact(), EReadError);
  TBEMemoryStream four(Bytes{1, 0, 0, 0});
  EXPECT_EQ(four.ReadLongExact(), 1u);
}

TEST(BEMemoryStream, WritesAreNeverSwapped) {
  TBEMemoryStream s;
  s.IsBigEndian = true;
  const uint16_t v = 42;
  s.WriteBuffer(&v, 2);
  EXPECT_EQ(s.Bytes(), (Bytes{0x2A, 0x00}));
}

#include "platform/core/byte_reader.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vl;

TEST(ByteReader, TypedReadsInBothOrders) {
  const std::vector<uint8_t> b = {0x12, 0x34, 0x56, 0x78, 0x9A};
  ByteReader r(b);
  EXPECT_EQ(r.u16be(), 0x1234);
  r.seek(0);
  EXPECT_EQ(r.u16le(), 0x3412);
  r.seek(0);
  EXPECT_EQ(r.u32be(), 0x12345678u);
  r.seek(1);
  EXPECT_EQ(r.u32le(), 0x9A785634u);
  EXPECT_TRUE(r.eof());
}

TEST(ByteReader, ReadPastEndRaisesItsMessage) {
  const std::vector<uint8_t> b = {1, 2, 3};
  ByteReader r(b.data(), b.size(), u"Invalid file.");
  r.skip(2);
  try {
    r.u16le();
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), u"Invalid file.");
  }
  EXPECT_EQ(r.pos(), 2u);  // a failed read does not move
}

TEST(ByteReader, SubCannotReadPastItsEnd) {
  const std::vector<uint8_t> b = {1, 2, 3, 4, 5};
  ByteReader r(b);
  r.skip(1);
  ByteReader s = r.sub(2);
  EXPECT_EQ(r.pos(), 3u);
  EXPECT_EQ(s.u8(), 2);
  EXPECT_EQ(s.u8(), 3);
  EXPECT_THROW(s.u8(), EReadError);
  EXPECT_THROW(r.sub(3), EReadError);
}

TEST(ByteReader, OffsetsNearTheTopDoNotWrap) {
  const std::vector<uint8_t> b(16);
  ByteReader r(b);
  EXPECT_THROW(r.at(0xFFFFFFFFFFFFFFF0ull, 0x20), EReadError);
  EXPECT_THROW(r.at(8, 0xFFFFFFFFFFFFFFFFull), EReadError);
  EXPECT_THROW(r.seek(17), EReadError);
  EXPECT_FALSE(r.has(0xFFFFFFFFFFFFFFFFull));
  EXPECT_EQ(r.at(8, 8).size(), 8u);
  // A peek as far as the top: offset + 1 would wrap to 0, a length that always fits.
  r.skip(4);
  EXPECT_THROW(r.peek(0xFFFFFFFFFFFFFFFFull), EReadError);
  EXPECT_THROW(r.peek(12), EReadError);
  EXPECT_EQ(r.peek(11), 0);
}

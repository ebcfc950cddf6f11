/*
 * Tests ByteReader, a cursor over a byte range that reads integers in big- or little-endian order,
 * seeks, skips and splits off sub-readers. A read past the end throws EReadError with the message
 * given at construction, or EndOfData for a Quiet reader. In both cases the position stays where
 * it was. Offset and length checks must hold even where their sum would wrap around 64 bits.
 */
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
  // From position 1, the bytes 34 56 78 9A read little-endian give 0x9A785634 and reach the end.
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
  // sub(2) hands the next two bytes to a separate reader and moves the parent past them, from 1 to
  // 3.
  ByteReader s = r.sub(2);
  EXPECT_EQ(r.pos(), 3u);
  EXPECT_EQ(s.u8(), 2);
  EXPECT_EQ(s.u8(), 3);
  EXPECT_THROW(s.u8(), EReadError);
  // Only two bytes remain after position 3, so a part of three is refused.
  EXPECT_THROW(r.sub(3), EReadError);
}

TEST(ByteReader, OffsetsNearTheTopDoNotWrap) {
  const std::vector<uint8_t> b(16);
  ByteReader r(b);
  // 0xFFFFFFFFFFFFFFF0 + 0x20 wraps to 0x10, which lies within the 16 bytes, yet the request must
  // still fail.
  EXPECT_THROW(r.at(0xFFFFFFFFFFFFFFF0ull, 0x20), EReadError);
  EXPECT_THROW(r.at(8, 0xFFFFFFFFFFFFFFFFull), EReadError);
  EXPECT_THROW(r.seek(17), EReadError);
  EXPECT_FALSE(r.has(0xFFFFFFFFFFFFFFFFull));
  EXPECT_EQ(r.at(8, 8).size(), 8u);
  // A peek as far as the top: offset + 1 would wrap to 0, a length that always fits.
  r.skip(4);
  EXPECT_THROW(r.peek(0xFFFFFFFFFFFFFFFFull), EReadError);
  EXPECT_THROW(r.peek(12), EReadError);
  // From position 4, offset 11 is byte 15, the last; 12 would be byte 16, past the end.
  EXPECT_EQ(r.peek(11), 0);
}

TEST(ByteReader, AQuietReaderEndsWithoutAnError) {
  const std::vector<uint8_t> b = {1, 2, 3};
  ByteReader r = ByteReader::Quiet(b);
  r.skip(2);
  EXPECT_THROW(r.u16le(), ByteReader::EndOfData);
  EXPECT_EQ(r.pos(), 2u);  // a failed read does not move, here either
  EXPECT_THROW(r.bytes(2), ByteReader::EndOfData);
  EXPECT_THROW(r.seek(4), ByteReader::EndOfData);
  // A part of a quiet reader ends quietly too; one of a plain reader does not.
  ByteReader part = ByteReader::Quiet(b).sub(1);
  EXPECT_THROW(part.u16le(), ByteReader::EndOfData);
  EXPECT_THROW(ByteReader(b).sub(1).u16le(), EReadError);
}

TEST(ByteReader, UpToTakesWhatIsLeft) {
  const std::vector<uint8_t> b = {1, 2, 3, 4, 5};
  ByteReader r(b);
  // The UpTo forms clamp to what is left instead of throwing, even for a count of 2^64-1.
  r.skipUpTo(2);
  EXPECT_EQ(r.pos(), 2u);
  const auto some = r.bytesUpTo(10);
  EXPECT_EQ(std::vector<uint8_t>(some.begin(), some.end()), (std::vector<uint8_t>{3, 4, 5}));
  EXPECT_TRUE(r.eof());
  EXPECT_TRUE(r.bytesUpTo(1).empty());
  r.seek(1);
  r.skipUpTo(0xFFFFFFFFFFFFFFFFull);
  EXPECT_TRUE(r.eof());
}

// The framing of JPEG metadata segments: the marker and length, and Photoshop resources cut over
// as many APP13 segments as their 16-bit lengths need.
#include "metadata/jpeg/segment_framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vl;

namespace {

// The length field counts its own two bytes plus everything after the marker, so 2 + 2 bytes of
// head + 3 of payload gives 7, written most significant byte first after FF E1.
TEST(SegmentFraming, OneSegmentCountsItsLength) {
  jpeg::Bytes out;
  const uint8_t head[] = {'A', 0};
  const uint8_t payload[] = {1, 2, 3};
  jpeg::AppendSegment(out, 0xE1, head, payload);
  EXPECT_EQ(out, (jpeg::Bytes{0xFF, 0xE1, 0x00, 0x07, 'A', 0, 1, 2, 3}));
}

TEST(SegmentFraming, PhotoshopResourcesSplitWhereTheLengthEnds) {
  const std::string id("Photoshop 3.0\0", 14);
  const std::span<const uint8_t> idBytes(reinterpret_cast<const uint8_t*>(id.data()), id.size());
  // 65,535 - 2 (the length) - 14 (the identification) = 65,519 bytes of resources per segment.
  struct Case { size_t blocks; std::vector<size_t> lengths; };
  // Each case pairs a resource size with the length field of each APP13 segment in turn; 65,520
  // bytes fill one segment and leave 1 over, so the second length is 2 + 14 + 1 = 17, and even no
  // resources still give one segment of 16.
  const Case cases[] = {
      {0, {16}},
      {10, {26}},
      {65519, {65535}},
      {65520, {65535, 17}},
      {2 * 65519 + 5, {65535, 65535, 21}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> blocks(c.blocks);
    // Numbering bytes by position (i * 7, wrapping at 256) makes a piece dropped, repeated or
    // swapped between segments fail the joined comparison.
    for (size_t i = 0; i < blocks.size(); ++i) blocks[i] = uint8_t(i * 7);
    jpeg::Bytes out;
    jpeg::AppendPhotoshopSegments(out, idBytes, blocks);
    std::vector<uint8_t> joined;
    size_t at = 0;
    for (size_t length : c.lengths) {
      ASSERT_LE(at + 2 + length, out.size()) << c.blocks;
      EXPECT_EQ(out[at], 0xFF);
      EXPECT_EQ(out[at + 1], 0xED);
      EXPECT_EQ(size_t(out[at + 2]) << 8 | out[at + 3], length) << c.blocks;
      EXPECT_EQ(std::string(out.begin() + ptrdiff_t(at + 4), out.begin() + ptrdiff_t(at + 18)), id);
      joined.insert(joined.end(), out.begin() + ptrdiff_t(at + 18), out.begin() + ptrdiff_t(at + 2 + length));
      at += 2 + length;
    }
    // Reaching exactly the output size shows nothing follows the last expected segment.
    EXPECT_EQ(at, out.size()) << c.blocks;
    EXPECT_EQ(joined, blocks) << c.blocks;
  }
}

}  // namespace

// The directory walk over hand-laid bytes: a directory is a 2-byte count, 12-byte entries (tag,
// type, count, a 4-byte value field) and a 4-byte next offset, in the header's byte order.
#include "metadata/tiff_ifd.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/core/exceptions.h"

namespace {

using vl::ByteReader;
using vl::EReadError;
using vl::tiff::Ifd;
using vl::tiff::IfdEntry;
using vl::tiff::IfdWalker;

// Bytes written in one byte order, for laying out directories by hand.
struct IfdBytes {
  bool big;
  std::vector<uint8_t> b;
  void u16(uint32_t v) {
    for (int i = 0; i < 2; ++i) b.push_back(uint8_t(v >> (8 * (big ? 1 - i : i))));
  }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * (big ? 3 - i : i))));
  }
  void entry(uint16_t tag, uint16_t type, uint32_t count, uint32_t field) {
    u16(tag);
    u16(type);
    u32(count);
    u32(field);
  }
};

// At 8: a directory of three entries (ImageWidth SHORT 300 in the field, StripByteCounts LONG x2
// at 50, XResolution RATIONAL at 58), next directory at 66; at 66 one of no entries and next 8,
// back to the first.
IfdBytes TwoDirectories(bool big) {
  IfdBytes f{big, {}};
  f.b = {uint8_t(big ? 'M' : 'I'), uint8_t(big ? 'M' : 'I')};
  f.u16(42);
  f.u32(8);
  f.u16(3);
  f.entry(256, 3, 1, big ? 300u << 16 : 300u);
  f.entry(279, 4, 2, 50);
  f.entry(282, 5, 1, 58);
  f.u32(66);
  // 8 + 2 + 36 + 4 = 50
  f.u32(1000);
  f.u32(2000);
  f.u32(72);
  f.u32(1);
  f.u16(0);
  f.u32(8);
  return f;
}

TEST(TiffIfd, EntriesInEitherByteOrder) {
  for (bool big : {false, true}) {
    const IfdBytes f = TwoDirectories(big);
    IfdWalker walk(f.b, big);
    const Ifd dir = walk.Open(8);
    ASSERT_EQ(dir.count(), 3u) << big;
    EXPECT_TRUE(dir.complete());
    const uint16_t tags[] = {256, 279, 282}, types[] = {3, 4, 5};
    const uint32_t counts[] = {1, 2, 1};
    uint32_t i = 0;
    for (const IfdEntry& e : dir.Entries()) {
      EXPECT_EQ(e.tag, tags[i]);
      EXPECT_EQ(e.type, types[i]);
      EXPECT_EQ(e.count, counts[i]);
      EXPECT_EQ(e.at, 10u + 12 * i);
      EXPECT_EQ(e.fieldBytes, 4);
      ++i;
    }
    EXPECT_EQ(i, 3u);
    EXPECT_EQ(dir.Entry(1).offset, 50u);
    EXPECT_EQ(dir.NextField(), 46u);
    EXPECT_EQ(dir.Next(), 66u);
    // Value fetch by type: a SHORT in its field, LONGs and a rational at their offset.
    EXPECT_EQ(walk.Numbers(dir.Entry(0)), std::vector<uint32_t>{300});
    EXPECT_EQ(walk.Numbers(dir.Entry(1)), (std::vector<uint32_t>{1000, 2000}));
    EXPECT_TRUE(walk.Numbers(dir.Entry(2)).empty());
    auto rational = walk.Values(dir.Entry(2), 8);
    ASSERT_TRUE(rational);
    EXPECT_EQ(rational->u32(big), 72u);
    EXPECT_EQ(rational->u32(big), 1u);
  }
}

TEST(TiffIfd, ChainEndsOrLoopsBack) {
  IfdBytes f = TwoDirectories(false);
  IfdWalker walk(f.b, false);
  std::vector<uint64_t> met;
  const uint64_t back = walk.Follow(8, [&](uint64_t at) {
    met.push_back(at);
    return uint64_t(walk.Open(at).Next());
  });
  EXPECT_EQ(met, (std::vector<uint64_t>{8, 66}));
  EXPECT_EQ(back, 8u);  // the second directory leads back to the first

  // The second directory ends the chain instead.
  f.b[f.b.size() - 4] = 0;
  IfdWalker ended(f.b, false);
  met.clear();
  EXPECT_EQ(ended.Follow(8, [&](uint64_t at) {
    met.push_back(at);
    return uint64_t(ended.Open(at).Next());
  }),
            0u);
  EXPECT_EQ(met, (std::vector<uint64_t>{8, 66}));
}

TEST(TiffIfd, DirectoryCutShort) {
  const IfdBytes whole = TwoDirectories(false);
  // Cut 26 bytes after the first directory's count: two entries and two bytes of the third.
  const std::vector<uint8_t> cut(whole.b.begin(), whole.b.begin() + 10 + 26);
  IfdWalker walk(cut, false);
  const Ifd dir = walk.Open(8);
  EXPECT_EQ(dir.count(), 3u);
  EXPECT_EQ(dir.held(), 2u);
  EXPECT_FALSE(dir.complete());
  EXPECT_THROW(dir.NeedAll(), EReadError);
  EXPECT_THROW(dir.Entry(2), EReadError);  // its tag is there, its type is not
  EXPECT_THROW(dir.Next(), EReadError);
  uint32_t held = 0;
  for (const IfdEntry& e : dir.HeldEntries()) held += e.tag != 0;
  EXPECT_EQ(held, 2u);
  // A count the data does not hold.
  EXPECT_THROW(walk.Open(35), EReadError);

  // An entry whose value field the data holds only in part: its head reads, the field as far as
  // it goes.
  const std::vector<uint8_t> field(whole.b.begin(), whole.b.begin() + 10 + 10);
  const IfdEntry e = IfdWalker(field, false).Open(8).Entry(0);
  EXPECT_EQ(e.tag, 256);
  EXPECT_EQ(e.fieldBytes, 2);
  EXPECT_EQ(e.offset, 0u);
  ByteReader f = Ifd::Field(e);
  EXPECT_EQ(f.u16le(), 300);
  EXPECT_THROW(f.u16le(), EReadError);
}

TEST(TiffIfd, BudgetAndBoundsOfValues) {
  const IfdBytes f = TwoDirectories(true);
  IfdWalker walk(f.b, true);
  const IfdEntry strips = walk.Open(8).Entry(1);  // 8 bytes at 50
  const uint64_t size = f.b.size();
  // A value at an offset is charged when asked; a value past what is left is refused whole.
  EXPECT_TRUE(walk.Values(strips, 8, 0, true));
  EXPECT_EQ(walk.Charged(), 8u);
  EXPECT_TRUE(walk.Charge(size - 8 - 4));
  EXPECT_FALSE(walk.Values(strips, 8, 0, true));
  EXPECT_EQ(walk.Charged(), size - 4);
  EXPECT_TRUE(walk.Values(strips, 8));  // uncharged reads are bounded by the data alone
  EXPECT_FALSE(walk.Charge(5));
  EXPECT_TRUE(walk.Charge(4));
  EXPECT_FALSE(walk.Charge(1));
  // Values in the field cost nothing.
  EXPECT_TRUE(walk.Values(walk.Open(8).Entry(0), 2, 0, true));
  // A base moves offsets (an EXIF block's start inside its segment); past the data is outside.
  EXPECT_FALSE(walk.Values(strips, 8, size));
  EXPECT_FALSE(walk.At(size - 3, 4));
  EXPECT_TRUE(walk.At(size - 4, 4));
}

TEST(TiffIfd, NumbersThatRunPastTheData) {
  IfdBytes f{false, {}};
  f.u16(1);
  f.entry(279, 3, 5, 18);  // five SHORTs at 18, of which the data holds two and a half
  f.u32(0);
  f.u16(7);
  f.u16(9);
  f.b.push_back(1);
  IfdWalker walk(f.b, false);
  const IfdEntry e = walk.Open(0).Entry(0);
  EXPECT_EQ(walk.Numbers(e), (std::vector<uint32_t>{7, 9}));
  uint64_t sum = 0;
  walk.ForEachNumber(e, [&](uint32_t n) { sum += n; });
  EXPECT_EQ(sum, 16u);
  IfdEntry far = e;
  far.offset = 100;
  EXPECT_TRUE(walk.Numbers(far).empty());
  // Two SHORTs fit in the field and are read from there.
  f.b[6] = 2;
  f.b[10] = 5;
  f.b[12] = 6;
  IfdWalker inField(f.b, false);
  EXPECT_EQ(inField.Numbers(inField.Open(0).Entry(0)), (std::vector<uint32_t>{5, 6}));
}

}  // namespace

// A directory written in either byte order against the same directory laid out by hand: the
// count, the entries in the order added, values of four bytes or fewer in their field from its
// first byte on (the rest zero), longer ones as the offset given, and a zero next field.
TEST(TiffIfdWriter, DirectoryInEitherByteOrder) {
  for (bool big : {false, true}) {
    IfdBytes want{big, {}};
    want.u16(3);
    want.entry(256, 3, 1, big ? 300u << 16 : 300u);  // SHORT 300 in the field's first two bytes
    want.entry(270, 2, 6, 0x1234);                    // ASCII of six bytes at 0x1234
    want.entry(34665, 4, 1, 0xABCDEF01);              // LONG in the field
    want.u32(0);

    vl::tiff::IfdWriter dir(big, 3);
    const uint8_t width[2] = {uint8_t(big ? 1 : 44), uint8_t(big ? 44 : 1)};
    dir.Add(256, 3, 1, width, 999);  // fits: the offset given is not used
    const uint8_t text[6] = {'a', 'b', 'c', 'd', 'e', 0};
    dir.Add(270, 2, 6, text, 0x1234);
    const uint8_t pointer[4] = {uint8_t(big ? 0xAB : 0x01), uint8_t(big ? 0xCD : 0xEF), uint8_t(big ? 0xEF : 0xCD),
                                uint8_t(big ? 0x01 : 0xAB)};
    dir.Add(34665, 4, 1, pointer);
    EXPECT_EQ(dir.bytes(), want.b) << (big ? "MM" : "II");

    // One entry alone is the same twelve bytes as inside the directory.
    const std::vector<uint8_t> entry = vl::tiff::IfdWriter::Entry(big, 270, 2, 6, text, 0x1234);
    EXPECT_EQ(entry, std::vector<uint8_t>(want.b.begin() + 14, want.b.begin() + 26));
  }
}

TEST(TiffIfdWriter, SizesFieldsAndWordBoundaries) {
  using namespace vl::tiff;
  // 2-byte count, 12 bytes an entry, 4-byte next field.
  EXPECT_EQ(DirectorySize(0), 6u);
  EXPECT_EQ(DirectorySize(5), 66u);
  EXPECT_EQ(EntryAt(1), 14u);
  EXPECT_EQ(FieldAt(0), 10u);
  EXPECT_EQ(FieldAt(2), 34u);
  EXPECT_EQ(NextAt(5), 62u);
  EXPECT_EQ(IfdWriter(false, 0).bytes(), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(WordAligned(0), 0u);
  EXPECT_EQ(WordAligned(7), 8u);
  EXPECT_EQ(WordAligned(8), 8u);
}

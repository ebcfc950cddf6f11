// The page count and the page probe on crafted files, hostile chains among them.
#include <gtest/gtest.h>

#include "documents/tiff/tif_image.h"
#include "documents/tiff/tiff_messages.h"
#include "platform/core/exceptions.h"
#include "tests/documents/tiff/tiff_builder.h"
#include "tests/support/testing.h"

using namespace vl;
using namespace vltest;

namespace {

TiffPage Plain(uint32_t width = 4) { return {BasicFields(width, 1, {8}, 1, 1), {TiffBytes(width, 9)}}; }

// Writes a 32-bit little-endian value into a file.
void Poke32(TiffBytes& f, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// The offset of the next-directory field of the directory at `ifd`.
size_t NextField(const TiffBytes& f, uint32_t ifd) { return ifd + 2 + 12 * size_t(f[ifd] | (f[ifd + 1] << 8)); }
uint32_t Read32(const TiffBytes& f, size_t at) { return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | uint32_t(f[at + 3]) << 24; }

}  // namespace

TEST(TiffPageCount, FollowsTheChainWhileItStaysInTheData) {
  TiffBuilder b;
  EXPECT_EQ(TIFImageCountFromBytes(b.Build({Plain(), Plain(), Plain()})), 3);
  // The second directory's offset past the end.
  TiffBytes two = b.Build({Plain(), Plain()});
  Poke32(two, NextField(two, Read32(two, 4)), uint32_t(two.size() + 10));
  EXPECT_EQ(TIFImageCountFromBytes(two), 1);
  // A StripByteCounts entry of type BYTE: a two-page file counts 0, a one-page file 1.
  auto byteCounts = [] {
    auto f = BasicFields(4, 1, {8}, 1, 1);
    f.push_back(Long(273, {8}));
    f.push_back(Raw(279, 1, {4}));
    return TiffPage{f, {TiffBytes(4, 1)}};
  };
  EXPECT_EQ(TIFImageCountFromBytes(b.Build({byteCounts(), Plain()})), 0);
  EXPECT_EQ(TIFImageCountFromBytes(b.Build({byteCounts()})), 1);
  // Byte counts that add up past the size of the data stop the count at that page, taken back.
  auto huge = [] {
    auto f = BasicFields(4, 1, {8}, 1, 1);
    f.push_back(Long(273, {8}));
    f.push_back(Long(279, {100000}));
    return TiffPage{f, {TiffBytes(4, 1)}};
  };
  EXPECT_EQ(TIFImageCountFromBytes(b.Build({Plain(), huge(), Plain()})), 1);
  // SHORT counts with three values, summed from their offset: 3 x 30000 > the data.
  auto three = [] {
    auto f = BasicFields(4, 3, {8}, 1, 1);
    f.push_back(Long(278, {1}));
    f.push_back(Long(273, {8, 8, 8}));
    f.push_back(Short(279, {30000, 30000, 30000}));
    return TiffPage{f, {TiffBytes(4, 1)}};
  };
  EXPECT_EQ(TIFImageCountFromBytes(b.Build({three(), Plain()})), 0);
  // A header that is no TIFF.
  try {
    TIFImageCountFromBytes(BytesOf("II*\0"));
    FAIL();
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), tiffmsg::kDataNotTiff);
  }
}

TEST(TiffPageCount, HostileChainsEnd) {
  TiffBuilder b;
  // A chain that loops back to its first directory.
  TiffBytes loop = b.Build({Plain(), Plain()});
  const uint32_t first = Read32(loop, 4);
  const uint32_t second = Read32(loop, NextField(loop, first));
  Poke32(loop, NextField(loop, second), first);
  EXPECT_EQ(TIFImageCountFromBytes(loop), 2);
  TTIFImage third;
  third.ImageNumber = 3;
  try {
    third.LoadFromBytes(loop);
    FAIL();
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), tiffmsg::kPageNotFound);
  }
  // A long chain of empty directories: counted one by one, each once.
  TiffBytes chain = {'I', 'I', 42, 0, 8, 0, 0, 0};
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    const uint32_t next = i + 1 < n ? uint32_t(chain.size() + 6) : 0;
    chain.insert(chain.end(), {0, 0, uint8_t(next), uint8_t(next >> 8), uint8_t(next >> 16), uint8_t(next >> 24)});
  }
  EXPECT_EQ(TIFImageCountFromBytes(chain), n);
  TTIFImage last;
  last.ImageNumber = n;
  EXPECT_THROW(last.LoadFromBytes(chain), EInvalidGraphic);  // found, but it has no size
  // Directories two bytes apart, each claiming 65,535 entries over the same bytes: the walk
  // stops once it has read more entries than the data can hold.
  TiffBytes overlap = {'I', 'I', 42, 0, 8, 0, 0, 0};
  overlap.resize(8 + 200000, 0xFF);
  EXPECT_LE(TIFImageCountFromBytes(overlap), 3);
}

// Directories of one entry each whose StripByteCounts all point at one array of 1,000 zero LONGs:
// each directory pays for its entry and for the lengths it reads (12 + 4,000 bytes) out of the
// file's 40,008 bytes, so the count ends with the ninth page (10 x 4,012 > 40,008) instead of
// reading the array again for each of the 2,000 directories; an insertion refuses the file.
TEST(TiffPageCount, DirectoriesSharingOneArrayOfLengthsPayForItEachTime) {
  const uint32_t lengths = 1000, directories = 2000;
  TiffBytes f = {'I', 'I', 42, 0};
  const auto put16 = [&](uint32_t v) { f.insert(f.end(), {uint8_t(v), uint8_t(v >> 8)}); };
  const auto put32 = [&](uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
  put32(8 + 4 * lengths);
  f.resize(8 + 4 * lengths, 0);
  for (uint32_t i = 0; i < directories; ++i) {
    const uint32_t at = uint32_t(f.size());
    put16(1);
    put16(279), put16(4), put32(lengths), put32(8);
    put32(i + 1 < directories ? at + 18 : 0);
  }
  ASSERT_EQ(f.size(), 40008u);
  EXPECT_EQ(TIFImageCountFromBytes(f), 9);

  TempDir dir;
  const std::string path = dir.file("shared.tif");
  WriteBytes(path, f);
  TTIFImage page;
  page.Assign(TBitmap(5, 2, pf24bit));
  try {
    InsertTIFPage(W(path), u"", 1, page);
    ADD_FAILURE() << "inserted";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), tiffmsg::kSourceCorrupt);
  }
  EXPECT_EQ(ReadBytes(path), f);
}

TEST(TiffPageProbe, SizeAndResolutionOfAPage) {
  auto withRes = BasicFields(300, 200, {8}, 1, 1);
  withRes.push_back(Rational(282, 1181, 10));
  withRes.push_back(Rational(283, 590, 5));
  withRes.push_back(Short(296, {3}));
  TMemoryStream s(TiffBuilder(true).Build({Plain(), {withRes, {TiffBytes(10, 0)}}}));
  uint32_t w = 1, h = 1;
  double x = -1, y = -1;
  uint16_t unit = 99;
  GetTIFInfo(w, h, x, y, unit, s, 1);
  EXPECT_EQ(w, 4u);
  EXPECT_EQ(h, 1u);
  EXPECT_EQ(x, -1);  // no resolution tags: left as they were
  EXPECT_EQ(unit, 99);
  GetTIFInfo(w, h, x, y, unit, s, 2);
  EXPECT_EQ(w, 300u);
  EXPECT_EQ(h, 200u);
  EXPECT_DOUBLE_EQ(x, 118.1);
  EXPECT_DOUBLE_EQ(y, 118.0);
  EXPECT_EQ(unit, 3);
  try {
    GetTIFInfo(w, h, x, y, unit, s, 3);
    FAIL();
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), tiffmsg::kPageNotFound);
  }
}

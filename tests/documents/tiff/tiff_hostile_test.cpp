// The hostile files of tests/data/tiff/malformed/ (made by make_malformed.py): each gives its
// exact error, or a bounded result, in every configuration.
#include <gtest/gtest.h>

#include "documents/tiff/tif_image.h"
#include "documents/tiff/tiff_messages.h"
#include "platform/core/exceptions.h"
#include "platform/core/limits.h"
#include "tests/documents/documents_testing.h"
#include "tests/documents/tiff/tiff_builder.h"
#include "tests/support/testing.h"

using namespace vl;

namespace {

std::vector<uint8_t> Fixture(const std::string& name) { return vltest::ReadBytes(vltest::DataPath("tiff/malformed/" + name)); }

// The message of reading (and then decoding) page `page`, "" when both succeed.
std::u16string ReadAndDecode(const std::vector<uint8_t>& file, int page, TBitmap* decoded = nullptr) {
  TTIFImage tif;
  tif.ImageNumber = page;
  try {
    tif.LoadFromBytes(file);
    TBitmap b = tif.Decode();
    if (decoded) *decoded = std::move(b);
  } catch (const Exception& e) {
    return e.Message();
  }
  return u"";
}

}  // namespace

TEST(TiffHostile, EachFileGivesItsOwnError) {
  struct Case {
    const char* file;
    int page;
    const char16_t* message;
    int pages;  // the page count
  } cases[] = {
      {"ifd-loop.tif", 1, u"", 2},
      {"ifd-loop.tif", 3, tiffmsg::kPageNotFound, 2},
      {"g4-65535x65535.tif", 1, msg::kImageTooLarge, 1},
      {"huge-entry-count.tif", 1, msg::kStreamRead, 0},
      {"long-ifd-chain.tif", 4000, tiffmsg::kMissingSize, 4000},
      {"long-ifd-chain.tif", 4001, tiffmsg::kPageNotFound, 4000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto file = Fixture(c.file);
    EXPECT_EQ(ReadAndDecode(file, c.page), c.message);
    EXPECT_EQ(TIFImageCountFromBytes(file), c.pages);
  }
}

TEST(TiffHostile, ClaimsCostNoMoreThanThePage) {
  // Byte counts past the file: the strip keeps the 16 bytes there are; the rest of the page is
  // white.
  TBitmap page;
  ASSERT_EQ(ReadAndDecode(Fixture("strip-counts-past-file.tif"), 1, &page), u"");
  EXPECT_EQ(page.ScanLine(0)[0], 0);
  EXPECT_EQ(page.ScanLine(3)[3], 0);
  // LZW and Deflate bombs decode to the 64 x 64 page they claim and no further.
  for (const char* bomb : {"lzw-bomb.tif", "deflate-bomb.tif"}) {
    SCOPED_TRACE(bomb);
    TBitmap b;
    ASSERT_EQ(ReadAndDecode(Fixture(bomb), 1, &b), u"");
    EXPECT_EQ(b.Width(), 64);
    EXPECT_EQ(b.ScanLine(63)[63], 0);
  }
}

TEST(TiffHostile, CopiesRefuseWhatTheyCannotCarry) {
  struct Case {
    const char* file;
    const char16_t* message;  // of copying every page, "" when the copy succeeds
  } cases[] = {
      {"old-jpeg-tables.tif", tiffmsg::kOldJPEGTables},
      {"values-claim-past-file.tif", tiffmsg::kSourceCorrupt},
      {"pages-share-one-strip.tif", tiffmsg::kSourceCorrupt},
      // Directories are bytes of the file like any value: fifty read out of one run of entries
      // would copy it fifty times over.
      {"subifds-share-entries.tif", tiffmsg::kSourceCorrupt},
      {"subifd-loop.tif", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto file = Fixture(c.file);
    // Each page reads and decodes: only the copy refuses.
    EXPECT_EQ(ReadAndDecode(file, 1), u"");
    TBEMemoryStream whole(file.data(), file.size());
    TTIFList list;
    std::u16string message;
    try {
      list.AddImagesFromDirectories(whole, TIFPageOffsets(file, 100));
    } catch (const Exception& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, c.message);
    if (*c.message) {
      EXPECT_EQ(list.Count(), 0);  // nothing of a refused copy stays
      continue;
    }
    // The loop is left out, the page carried.
    TMemoryStream out;
    list.SaveToStream(out);
    TTIFImage back;
    back.LoadFromBytes(out.Bytes());
    EXPECT_EQ(back.ImageWidth, 2u);
    EXPECT_EQ(out.Bytes().size(), 8 + 2 + 7 * 12 + 4 + 2u);  // seven entries, no SubIFDs, the strip
  }
}

TEST(TiffHostile, OneStripPagesDecodeThroughAPieceNotACopyOfThePage) {
  // Small files that legitimately make a large page: one strip of flat grey, Deflate (about
  // 64 KB) and PackBits (1 MB). They decode a piece of rows at a time into the bitmap; the last
  // row differs so that the end of the strip is seen. (Measured at 16000 x 16000: peak resident
  // set about the page plus 10 MB.)
  const uint32_t side = 8192;
  std::vector<uint8_t> row(side, 200), packed;
  for (uint32_t x = 0; x < side; x += 128) packed.insert(packed.end(), {0x81, 200});
  std::vector<uint8_t> packedStrip;
  for (uint32_t y = 0; y + 1 < side; ++y) packedStrip.insert(packedStrip.end(), packed.begin(), packed.end());
  for (uint32_t x = 0; x < side; x += 128) packedStrip.insert(packedStrip.end(), {0x81, 7});
  const std::vector<uint8_t> deflateStrip = vltest::ZlibOfRows(row, side - 1, std::vector<uint8_t>(side, 7));
  for (const auto& [compression, strip] : {std::pair<uint16_t, const std::vector<uint8_t>&>{8, deflateStrip},
                                           std::pair<uint16_t, const std::vector<uint8_t>&>{32773, packedStrip}}) {
    SCOPED_TRACE(compression);
    const auto file = vltest::TiffBuilder().Build({{vltest::BasicFields(side, side, {8}, compression, 1), {strip}}});
    TBitmap page;
    ASSERT_EQ(ReadAndDecode(file, 1, &page), u"");
    ASSERT_EQ(page.Width(), int(side));
    ASSERT_EQ(page.Height(), int(side));
    EXPECT_EQ(page.ScanLine(0)[0], 200);
    EXPECT_EQ(page.ScanLine(int(side) - 2)[side - 1], 200);
    EXPECT_EQ(page.ScanLine(int(side) - 1)[side - 1], 7);
  }
}

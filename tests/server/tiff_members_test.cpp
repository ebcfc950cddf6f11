// The TIFF page members and the TIFF output road of Manage: the page list, pages deleted from
// and inserted into files, Group 4 output, and the compression CompressionType names.
#include <gtest/gtest.h>

#include "documents/tiff/tif_image.h"
#include "documents/tiff/tiff_messages.h"
#include "tests/documents/tiff/tiff_builder.h"
#include "tests/server/manage_fixture.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace {

using com::Variant;
using TiffMembers = vltest::ManageFixture;

// The widths of the pages of a TIFF file, in chain order.
std::vector<uint32_t> PageWidths(const std::vector<uint8_t>& file) {
  std::vector<uint32_t> widths;
  TBEMemoryStream whole(file.data(), file.size());
  for (uint64_t ifd : TIFPageOffsets(file, 100)) {
    TTIFImage page;
    page.LoadDirectory(whole, ifd);
    widths.push_back(page.ImageWidth);
  }
  return widths;
}

uint16_t CompressionOf(const std::vector<uint8_t>& file, int pageNumber = 1) {
  TTIFImage page;
  page.ImageNumber = pageNumber;
  page.LoadFromBytes(file);
  return page.Compression;
}

std::vector<uint8_t> TifBytes(const Variant& v) {
  TMemoryStream s = TManage::VariantToStream(v);
  return s.Bytes();
}

}  // namespace

TEST_F(TiffMembers, PageListWrittenInsteadOfTheImage) {
  vltest::TempDir dir;
  for (int width : {3, 4, 5}) {
    ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp(width, 2))}).hr, com::S_OK);
    ASSERT_EQ(call(u"AddToTIF", {Variant::Int32(0)}).hr, com::S_OK);
  }
  const std::string path = dir.file("list.tif");
  ASSERT_EQ(call(u"WriteFile", {Variant::String(W(path))}).hr, com::S_OK);
  EXPECT_EQ(PageWidths(vltest::ReadBytes(path)), (std::vector<uint32_t>{3, 4, 5}));
  EXPECT_EQ(PageWidths(TifBytes(get(u"TIFData").value)), (std::vector<uint32_t>{3, 4, 5}));
  ASSERT_EQ(call(u"AddToTIF", {Variant::Int32(1)}).hr, com::S_OK);
  EXPECT_EQ(PageWidths(TifBytes(get(u"TIFData").value)), (std::vector<uint32_t>{5, 3, 4, 5}));
  ASSERT_EQ(call(u"ClearTIF").hr, com::S_OK);
  EXPECT_EQ(PageWidths(TifBytes(get(u"TIFData").value)), (std::vector<uint32_t>{5}));
  // Without an image nothing is added.
  m().bmpMemory.Replace(TBitmap());
  ASSERT_EQ(call(u"AddToTIF", {Variant::Int32(0)}).hr, com::S_OK);
  EXPECT_EQ(m().FTIFList->Count(), 0);
}

TEST_F(TiffMembers, CompressionTypeAndGroup4) {
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp(6, 3))}).hr, com::S_OK);
  put(u"CompressionType", Variant::Int32(4));  // ctLZW writes PackBits
  EXPECT_EQ(CompressionOf(TifBytes(get(u"TIFData").value)), 32773);
  put(u"CompressionType", Variant::Int32(0));
  EXPECT_EQ(CompressionOf(TifBytes(get(u"TIFData").value)), 1);
  // Group 4 of a colour image turns the image black and white for good.
  put(u"CompressionType", Variant::Int32(3));
  ASSERT_EQ(call(u"AddToTIF", {Variant::Int32(0)}).hr, com::S_OK);
  EXPECT_EQ(vltest::Text(get(u"ColorDepth").value), u"1");
  EXPECT_EQ(CompressionOf(TifBytes(get(u"TIFData").value)), 4);
  // And reads back as CCITT Group 4 with the page's pixels.
  ASSERT_EQ(call(u"ReadVariant", {get(u"TIFData").value}).hr, com::S_OK);
  EXPECT_EQ(vltest::Text(get(u"CompressionType").value), u"2");
}

TEST_F(TiffMembers, DeleteAndInsertPagesOfFiles) {
  vltest::TempDir dir;
  for (int width : {1, 2, 3, 4, 5}) {
    ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp(width, 2))}).hr, com::S_OK);
    ASSERT_EQ(call(u"AddToTIF", {Variant::Int32(0)}).hr, com::S_OK);
  }
  const std::string five = dir.file("five.tif");
  ASSERT_EQ(call(u"WriteFile", {Variant::String(W(five))}).hr, com::S_OK);
  const std::vector<uint8_t> original = vltest::ReadBytes(five);
  auto reset = [&] { vltest::WriteBytes(five, original); };
  // First 2, Count 2, Dest empty: the file itself keeps pages 1, 4 and 5.
  ASSERT_EQ(call(u"DeleteTIF", {Variant::String(W(five)), Variant::String(u""), Variant::Int32(2), Variant::Int32(2)}).hr,
            com::S_OK);
  EXPECT_EQ(PageWidths(vltest::ReadBytes(five)), (std::vector<uint32_t>{1, 4, 5}));
  reset();
  // A name without extension; First 4, Count 10 keeps pages 1 to 3 in another file.
  const std::string kept = dir.file("kept.tif");
  ASSERT_EQ(call(u"DeleteTIF", {Variant::String(W(dir.file("five"))), Variant::String(W(kept)), Variant::Int32(4),
                                Variant::Int32(10)})
                .hr,
            com::S_OK);
  EXPECT_EQ(PageWidths(vltest::ReadBytes(kept)), (std::vector<uint32_t>{1, 2, 3}));
  // Every page, or none in range: nothing written.
  for (auto [first, count] : std::vector<std::pair<int, int>>{{1, 5}, {1, 9}, {0, 1}, {6, 1}, {2, 0}}) {
    ASSERT_EQ(call(u"DeleteTIF", {Variant::String(W(five)), Variant::String(u""), Variant::Int32(first), Variant::Int32(count)})
                  .hr,
              com::S_OK);
    EXPECT_EQ(vltest::ReadBytes(five), original) << first << " " << count;
  }
  // A missing source: the page counter's file error.
  EXPECT_EQ(call(u"DeleteTIF", {Variant::String(W(dir.file("none.tif"))), Variant::String(u""), Variant::Int32(1),
                                Variant::Int32(1)})
                .scode,
            com::E_UNEXPECTED);

  // An address is fetched and counted only; one that cannot be fetched fails.
  const auto unreachable = call(u"DeleteTIF", {Variant::String(u"HTTP://127.0.0.1:1/pages.tif"), Variant::String(u""),
                                               Variant::Int32(1), Variant::Int32(1)});
  EXPECT_EQ(unreachable.scode, com::E_UNEXPECTED);
  EXPECT_EQ(unreachable.description, u"Cannot access TIF file at given URL.");

  // InsertTIF puts the current image in as page 2; Group 4 turns it black and white first.
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp(9, 2))}).hr, com::S_OK);
  put(u"CompressionType", Variant::Int32(2));
  ASSERT_EQ(call(u"InsertTIF", {Variant::String(W(five)), Variant::String(u""), Variant::Int32(2)}).hr, com::S_OK);
  EXPECT_EQ(PageWidths(vltest::ReadBytes(five)), (std::vector<uint32_t>{1, 9, 2, 3, 4, 5}));
  EXPECT_EQ(CompressionOf(vltest::ReadBytes(five), 2), 4);
  EXPECT_EQ(vltest::Text(get(u"ColorDepth").value), u"1");
}

TEST_F(TiffMembers, DeleteTIFRefusesAPageItCannotCopyBeforeWritingAnything) {
  vltest::TempDir dir;
  // The second page carries old-style JPEG tables, whose offsets a copy cannot move.
  auto tables = vltest::BasicFields(2, 1, {8}, 1, 1);
  tables.push_back(vltest::Long(519, {8}));
  const auto file = vltest::TiffBuilder().Build({{vltest::BasicFields(3, 1, {8}, 1, 1), {{1, 2, 3}}}, {tables, {{4, 5}}}});
  const std::string path = dir.file("two.tif");
  vltest::WriteBytes(path, file);
  const auto refused = call(u"DeleteTIF", {Variant::String(W(path)), Variant::String(u""), Variant::Int32(1), Variant::Int32(1)});
  EXPECT_EQ(refused.scode, com::E_UNEXPECTED);
  EXPECT_EQ(refused.description, tiffmsg::kOldJPEGTables);
  EXPECT_EQ(vltest::ReadBytes(path), file);
  // The object goes on working, and the page that can be copied is.
  ASSERT_EQ(call(u"DeleteTIF", {Variant::String(W(path)), Variant::String(W(dir.file("one.tif"))), Variant::Int32(2),
                                Variant::Int32(1)})
                .hr,
            com::S_OK);
  EXPECT_EQ(PageWidths(vltest::ReadBytes(dir.file("one.tif"))), (std::vector<uint32_t>{3}));
}

}  // namespace vl::server

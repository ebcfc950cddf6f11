// The resolution and metadata accessors of the general-purpose bitmap, the metadata of files read
// without their pixels, a JPEG's metadata rewritten in place and pages inserted into a TIFF.
#include <gtest/gtest.h>

#include "bitmapfiles/nv_bitmap_file.h"
#include "bitmapfiles/nv_file_messages.h"
#include "formats/format_messages.h"
#include "tests/bitmapfiles/nv_file_testing.h"

namespace vl {
namespace {

using vltest::RaisedBy;

// Each dpi goes through pixels per metre and back, so the columns show rounding both ways: 300
// gives (3000000 + 127) div 254 = 11811, and 11811 x 254 + 5000 = 3004994, div 10000 = 300.
// Negative input stores 0. The last row's ppm is the largest 32-bit unsigned value, and reading it
// back gives (4294967295 x 254 + 5000) div 10000 = 109092169.
TEST(NvFileMetadata, DotsPerInchOverPixelsPerMetre) {
  const struct {
    int32_t dpi;
    uint32_t ppm;  // (dpi x 10000 + 127) div 254
    int32_t back;  // (ppm x 254 + 5000) div 10000
  } cases[] = {
      {300, 11811, 300}, {72, 2835, 72}, {96, 3780, 96}, {1, 39, 1}, {0, 0, 0}, {-5, 0, 0},
      // Far beyond any real resolution: computed without wrapping and kept within the field.
      {2000000000, 4294967295u, 109092169},
  };
  // A fresh bitmap per case, so no earlier resolution carries over.
  for (const auto& c : cases) {
    TnvBitmapFile b;
    b.SetXDPI(c.dpi);
    b.SetYDPI(c.dpi);
    EXPECT_EQ(b.XPelsPerMeter(), c.ppm) << c.dpi;
    EXPECT_EQ(b.YPelsPerMeter(), c.ppm) << c.dpi;
    EXPECT_EQ(b.XDPI(), c.back) << c.dpi;
    EXPECT_EQ(b.YDPI(), c.back) << c.dpi;
  }
}

// Setting a resolution rewrites only EXIF entries that already exist. Each axis touches only its
// own entry.
TEST(NvFileMetadata, TheResolutionUpdatesOnlyTheExifEntriesThatAreThere) {
  TnvBitmapFile b;
  b.SetXDPI(300);  // no EXIF entry yet: none is made
  EXPECT_EQ(b.Exif().Count(), 0);
  b.Exif().SetValue(u"XResolution", u"72/1");
  b.SetXDPI(300);
  EXPECT_EQ(b.Exif().ValueOf(u"XResolution"), u"300/1");
  EXPECT_EQ(b.Exif().ValueOf(u"YResolution"), u"");
  EXPECT_EQ(b.Exif().ValueOf(u"ResolutionUnit"), u"");
  b.Exif().SetValue(u"YResolution", u"72/1");
  b.Exif().SetValue(u"ResolutionUnit", u"3");
  // The Y call also rewrites the existing ResolutionUnit from 3 to 2 and leaves the X entry as
  // set.
  b.SetYDPI(150);
  EXPECT_EQ(b.Exif().ValueOf(u"XResolution"), u"300/1");
  EXPECT_EQ(b.Exif().ValueOf(u"YResolution"), u"150/1");
  EXPECT_EQ(b.Exif().ValueOf(u"ResolutionUnit"), u"2");
}

// Only the width dimension entry exists, so only it receives the new size; no height entry is
// made.
TEST(NvFileMetadata, ResizingPutsTheNewSizeIntoTheExifDimensionsThatAreThere) {
  TnvBitmapFile b;
  vltest::FillPicture(b, 8, 6);
  b.Exif().SetValue(u"PixelXDimension", u"8");
  b.ResizeImage(4, 0, false, 0);
  EXPECT_EQ(b.Exif().ValueOf(u"PixelXDimension"), u"4");
  EXPECT_EQ(b.Exif().ValueOf(u"PixelYDimension"), u"");
}

// Caption, country and OTR reach their XMP fields. Image URL and the custom fields are read back
// from the file-info record.
TEST(NvFileMetadata, TextFieldsAreMirroredIntoXmpWhereTheyHaveAMirror) {
  TnvBitmapFile b;
  EXPECT_FALSE(b.HasFileInfo());
  b.SetFFO_Caption(u"c");
  b.SetFFO_CountryName(u"France");
  b.SetFFO_OTR(u"job");
  b.SetFFO_ImageURL(u"http://example.org/");
  b.SetFFO_CustomField20(u"twenty");
  EXPECT_TRUE(b.HasFileInfo());
  EXPECT_EQ(b.XMP().IPTCDescription, u"c");
  EXPECT_EQ(b.XMP().IPTCCountry, u"France");
  EXPECT_EQ(b.XMP().IPTCJobID, u"job");
  EXPECT_EQ(b.FFO_ImageURL(), u"http://example.org/");
  // CustomField20 is stored at index 19 of CustomFields.
  EXPECT_EQ(b.FileInfo().CustomFields[19], u"twenty");
  EXPECT_EQ(b.FFO_CustomField20(), u"twenty");
  // Contact texts live in XMP only.
  TnvBitmapFile c;
  // A contact text goes to XMP alone: HasFileInfo stays false while FFO_HasContactInfo reports it.
  c.SetFFO_CiEmailWork(u"a@b.c");
  EXPECT_EQ(c.XMP().IPTCCiEmailWork, u"a@b.c");
  EXPECT_FALSE(c.HasFileInfo());
  EXPECT_TRUE(c.FFO_HasContactInfo());
}

// Values above 7 are stored as 7. A negative value stores 0 without marking the file info as
// present, unlike an explicit 0.
TEST(NvFileMetadata, UrgencyIsKeptWithinZeroToSeven) {
  const struct {
    int32_t value;
    uint8_t stored;
    bool hasFileInfo;
  } cases[] = {{12, 7, true}, {7, 7, true}, {3, 3, true}, {0, 0, true}, {-1, 0, false}};
  for (const auto& c : cases) {
    TnvBitmapFile b;
    b.SetFFO_Urgency(c.value);
    EXPECT_EQ(b.FFO_Urgency(), c.stored) << c.value;
    EXPECT_EQ(b.XMP().IPTCUrgency, c.stored) << c.value;
    EXPECT_EQ(b.HasFileInfo(), c.hasFileInfo) << c.value;
  }
}

// Clearing MarkedDefined empties the XMP text, while FileInfo().MarkedDefined() still returns
// true.
TEST(NvFileMetadata, MarkedAndMarkedDefined) {
  TnvBitmapFile b;
  b.SetFFO_Marked(true);
  EXPECT_TRUE(b.FFO_Marked());
  EXPECT_TRUE(b.XMP().Marked());
  b.SetFFO_MarkedDefined(false);
  EXPECT_EQ(b.XMP().MarkedString, u"");
  EXPECT_FALSE(b.FFO_MarkedDefined());
  EXPECT_TRUE(b.FileInfo().MarkedDefined());
}

// Add returns the new item's index and fills only the IPTC list, so the XMP keyword list stays
// empty.
TEST(NvFileMetadata, KeywordListsAndTheirIndexErrors) {
  TnvBitmapFile b;
  EXPECT_EQ(b.FFO_KeywordsAdd(u"one"), 0);
  EXPECT_EQ(b.FFO_KeywordsCount(), 1);
  EXPECT_EQ(b.XMP().IPTCKeywords.Count(), 0);
  // The IPTC item is written, then the XMP list has no such item.
  EXPECT_EQ(RaisedBy([&] { b.SetFFO_Keywords(0, u"uno"); }), u"List index out of bounds (0)");
  EXPECT_EQ(b.GetFFO_Keywords(0), u"uno");
  b.FFO_KeywordsAdd(u"two");
  b.FFO_KeywordsAdd(u"three");
  // For keywords, a get past the end returns an empty text, but a negative index raises.
  EXPECT_EQ(b.GetFFO_Keywords(5), u"");
  EXPECT_EQ(RaisedBy([&] { b.GetFFO_Keywords(-1); }), u"List index out of bounds (-1)");
  // A delete past the end is ignored, but a negative index raises.
  b.FFO_KeywordsDelete(7);
  EXPECT_EQ(b.FFO_KeywordsCount(), 3);
  EXPECT_EQ(RaisedBy([&] { b.FFO_KeywordsDelete(-1); }), u"List index out of bounds (-1)");
  // After the insert the list is zero, uno, two, three; deleting index 1 removes uno.
  b.FFO_KeywordsInsert(0, u"zero");
  b.FFO_KeywordsDelete(1);
  EXPECT_EQ(b.GetFFO_Keywords(0), u"zero");
  EXPECT_EQ(b.GetFFO_Keywords(1), u"two");

  b.FFO_SuppCatAdd(u"s");
  // Supplemental categories behave like keywords: an index past the end reads as empty.
  EXPECT_EQ(b.GetFFO_SuppCat(3), u"");
  b.FFO_SuppCatClear();
  EXPECT_EQ(b.FFO_SuppCatCount(), 0);

  for (const char16_t* s : {u"a", u"b", u"c"}) b.FFO_SceneAdd(s);
  // Scenes differ from keywords. Both a get past the end and a delete at the count raise, and a
  // put reaches the XMP list.
  EXPECT_EQ(RaisedBy([&] { b.GetFFO_Scene(5); }), u"List index out of bounds (5)");
  EXPECT_EQ(RaisedBy([&] { b.FFO_SceneDelete(3); }), u"List index out of bounds (3)");
  b.SetFFO_Scene(1, u"B");
  EXPECT_EQ(b.XMP().IPTCScene.Get(1), u"B");
  // An insert at 0 into an empty list adds the first item.
  b.FFO_SubjectCodeInsert(0, u"04000000");
  EXPECT_EQ(b.FFO_SubjectCodeCount(), 1);
  EXPECT_EQ(b.GetFFO_SubjectCode(0), u"04000000");
}

// Each failure has its own exception class. The missing file is named without its folder, and no
// failed read changes the caption set before it.
TEST(NvFileMetadata, MetadataOfFilesThatAreMissingOrOfAnotherType) {
  vltest::TempDir dir;
  TnvBitmapFile b;
  b.SetFFO_Caption(u"kept");
  std::string kind;
  EXPECT_EQ(RaisedBy([&] { b.ReadMetaData(W(dir.file("none.jpg")), 1, true); }, &kind),
            u"File not found: none.jpg");
  EXPECT_EQ(kind, "EFOpenError");
  TnvBitmapFile png;
  vltest::FillPicture(png, 2, 2);
  png.SaveAnyFile(W(dir.file("p.png")), false, 90, u"", u"", u"", u"");
  EXPECT_EQ(RaisedBy([&] { b.ReadMetaData(W(dir.file("p.png")), 1, true); }, &kind), msg::kNvNotJpegOrTiff);
  EXPECT_EQ(kind, "EInvalidFormat");
  vltest::WriteBytes(dir.file("broken.jpg"), {0xFF, 0xD8, 0xFF});
  EXPECT_EQ(RaisedBy([&] { b.ReadMetaData(W(dir.file("broken.jpg")), 1, true); }, &kind), formatmsg::kReadMetaDataFailed);
  EXPECT_EQ(kind, "EInvalidGraphic");
  EXPECT_EQ(b.FFO_Caption(), u"kept");
  // OverwriteMetaData refuses the same missing file, and a PNG with its own message.
  EXPECT_EQ(RaisedBy([&] { b.OverwriteMetaData(W(dir.file("none.jpg"))); }), u"File not found: none.jpg");
  EXPECT_EQ(RaisedBy([&] { b.OverwriteMetaData(W(dir.file("p.png"))); }), formatmsg::kOverwriteMetaData);
}

// The side file carries the IPTC fields; the contact city, held in XMP only, survives FFO_Load.
TEST(NvFileMetadata, SideFilesCarryTheIptcRecord) {
  vltest::TempDir dir;
  TnvBitmapFile b;
  b.SetFFO_Headline(u"Side");
  b.FFO_KeywordsAdd(u"k");
  b.FFO_Save(W(dir.file("side.ffo")));
  TnvBitmapFile c;
  c.SetFFO_CiAdrCity(u"kept");
  c.FFO_Load(W(dir.file("side.ffo")));
  EXPECT_EQ(c.FFO_Headline(), u"Side");
  EXPECT_EQ(c.GetFFO_Keywords(0), u"k");
  EXPECT_EQ(c.FFO_CiAdrCity(), u"kept");
}

// These run only where the named external tools are installed.
TEST(InteropNvFileMetadata, ReadMetaDataTakesWhatExiftoolWroteWithoutThePixels) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  const std::string jpg = dir.file("m.jpg");
  ASSERT_EQ(vltest::Run("convert -size 8x6 xc:gray -density 240 -units PixelsPerInch " + vltest::Quote(jpg)).status, 0);
  ASSERT_EQ(vltest::Run("exiftool -q -overwrite_original -IPTC:Caption-Abstract=Harbour -IPTC:Keywords=boat "
                        "-EXIF:Make=Maker -XMP-dc:Title=Evening " + vltest::Quote(jpg)).status, 0);
  TnvBitmapFile b;
  vltest::FillPicture(b, 3, 3);
  // The pixels are not read: the 3 x 3 image stays, while the resolution and all three records are
  // taken from the file.
  b.ReadMetaData(W(jpg), 1, false);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.XDPI(), 240);
  EXPECT_EQ(b.YDPI(), 240);
  EXPECT_EQ(b.FFO_Caption(), u"Harbour");
  EXPECT_EQ(b.GetFFO_Keywords(0), u"boat");
  EXPECT_EQ(b.Exif().ValueOf(u"Make"), u"Maker");
  EXPECT_EQ(b.XMP().IPTCTitle, u"Evening");

  const std::string tif = dir.file("m.tif");
  ASSERT_EQ(vltest::Run("convert -size 4x4 xc:white -density 300 -units PixelsPerInch " + vltest::Quote(tif)).status, 0);
  ASSERT_EQ(vltest::Run("exiftool -q -overwrite_original -XMP-dc:Description=Scan " + vltest::Quote(tif)).status, 0);
  // A TIFF read takes both the resolution and the XMP description.
  b.ReadMetaData(W(tif), 1, true);
  EXPECT_EQ(b.XDPI(), 300);
  EXPECT_EQ(b.XMP().IPTCDescription, u"Scan");
}

// The byline is written into IPTC and mirrored into XMP dc:Creator, so exiftool prints it twice.
TEST(InteropNvFileMetadata, OverwriteMetaDataRewritesAJpegThatExiftoolReads) {
  REQUIRE_TOOL("exiftool");
  vltest::TempDir dir;
  const std::string path = dir.file("o.jpg");
  TnvBitmapFile b;
  vltest::FillPicture(b, 4, 4);
  b.SaveAnyFile(W(path), false, 90, u"", u"", u"", u"");
  b.SetFFO_Byline(u"Photographer");
  b.SetFFO_ObjectName(u"Title");
  b.OverwriteMetaData(W(path));
  const vltest::CommandResult r =
      vltest::Run("exiftool -s -s -s -IPTC:By-line -IPTC:ObjectName -XMP-dc:Creator " + vltest::Quote(path), false);
  EXPECT_EQ(r.output, "Photographer\nTitle\nPhotographer\n");
}

// The source path is passed with spaces around it. The destination must then hold the source's 6 x
// 4 page and the new 9 x 5 Group 4 page.
TEST(InteropNvFileMetadata, InsertTifAddsAPageAndGroup4LeavesTheImageBlackAndWhite) {
  REQUIRE_TOOL("tiffinfo");
  vltest::TempDir dir;
  TnvBitmapFile first;
  vltest::FillPicture(first, 6, 4);
  const std::string source = dir.file("doc.tif");
  first.SaveAnyFile(W(source), false, 90, u"", u"", u"", u"");
  TnvBitmapFile page;
  vltest::FillPicture(page, 9, 5);
  page.SetCompression(cmGroup4);
  page.SetXDPI(200);
  page.SetYDPI(200);
  const std::string dest = dir.file("out.tif");
  page.InsertTIF(W(" " + source + " "), W(dest), 0);
  // Group 4 compression leaves the inserted bitmap itself in black and white.
  EXPECT_EQ(page.ColorFormat(), cfMonoBW);
  const vltest::CommandResult info = vltest::Run("tiffinfo " + vltest::Quote(dest));
  EXPECT_NE(info.output.find("Image Width: 6 Image Length: 4"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Image Width: 9 Image Length: 5"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("CCITT Group 4"), std::string::npos) << info.output;
}

}  // namespace
}  // namespace vl

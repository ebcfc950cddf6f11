// The file and byte-array metadata members checked with exiftool, ImageMagick and libtiff's
// tools: ReadMetaData reads what the tools wrote, OverwriteMetaDataBin keeps the compressed image
// and exiftool reads its new values, and DeleteTrailingData leaves no trailer exiftool can find.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/core/strings.h"
#include "tests/server/metadata_interop_testing.h"
#include "tests/server/metadata_members_fixture.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace {

using com::Variant;
using InteropFileMetadataMembers = metatest::MetadataMembers;

// The file holds a 60 x 40 JPEG at 240 dots per inch with an IPTC caption and keyword, an EXIF
// artist and an XMP rights line; the records and the file's size are read, but no pixels.
TEST_F(InteropFileMetadataMembers, ReadMetaDataReadsWhatTheToolsWroteWithoutLoadingTheImage) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  const std::string jpeg = metatest::ToolMadeFile(
      dir, "photo.jpg", "-size 60x40 gradient:navy-orange -units PixelsPerInch -density 240",
      "-IPTC:Caption-Abstract=Harbour at dawn\n-IPTC:Keywords=boats\n-EXIF:Artist=Ann\n-XMP-dc:Rights=(c) Ann\n");
  ASSERT_EQ(call(u"ReadMetaData", {Variant::String(W(jpeg))}).hr, com::S_OK);
  EXPECT_EQ(Text(u"OriginalImageType"), u"2");
  // Width is 0 because no image was loaded; the file's size goes only to FOriginalImageWidth and
  // FOriginalImageHeight.
  EXPECT_EQ(Text(u"Width"), u"0");
  EXPECT_EQ(m().FOriginalImageWidth, 60);
  EXPECT_EQ(m().FOriginalImageHeight, 40);
  EXPECT_EQ(Text(u"DPI"), u"240");
  EXPECT_EQ(Text(u"FFO_Caption"), u"Harbour at dawn");
  EXPECT_EQ(Text(u"FFO_Keywords", {Variant::Int32(0)}), u"boats");
  EXPECT_EQ(Text(u"ExifValueByName", {Variant::String(u"Artist")}), u"Ann");
  // The XMP dc:Rights value comes out through FFO_CopyrightNotice.
  EXPECT_EQ(Text(u"FFO_CopyrightNotice"), u"(c) Ann");

  // 2834 pixels a metre are 71.98 dots per inch.
  const std::string png = metatest::ToolMadeFile(dir, "image.png", "-size 40x30 gradient:red-blue -units PixelsPerInch -density 72",
                                                 "-PNG:Title=Low tide\n-PNG:Author=Ann\n-XMP-dc:Title=Tide\n");
  ASSERT_EQ(call(u"ReadMetaData", {Variant::String(W(png))}).hr, com::S_OK);
  EXPECT_EQ(Text(u"OriginalImageType"), u"4");
  EXPECT_EQ(m().FOriginalImageWidth, 40);
  EXPECT_EQ(m().FOriginalImageHeight, 30);
  // The 71.98 dots per inch are rounded to 72 rather than cut down to 71.
  EXPECT_EQ(Text(u"DPI"), u"72");
  EXPECT_EQ(Text(u"PNGTitle"), u"Low tide");
  EXPECT_EQ(Text(u"PNGAuthor"), u"Ann");
  EXPECT_EQ(m().FXMP->IPTCTitle, u"Tide");
  // A PNG Title fills only PNGTitle and the XMP record, not the IPTC caption.
  EXPECT_EQ(Text(u"FFO_Caption"), u"");
}

TEST_F(InteropFileMetadataMembers, ReadMetaDataReadsTheTiffPageReadImageNumberNames) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("tiffcp");
  vltest::TempDir dir;
  // Two single-page TIFFs of different size and density, so the values read show which page was
  // taken.
  const std::string first = metatest::ToolMadeFile(dir, "first.tif", "-size 40x30 xc:white -units PixelsPerInch -density 72", "");
  const std::string second =
      metatest::ToolMadeFile(dir, "second.tif", "-size 400x300 xc:gray -units PixelsPerInch -density 150", "");
  const std::string pages = dir.file("pages.tif");
  // tiffcp joins them into one two-page LZW file, with the 40 x 30 page first.
  ASSERT_EQ(vltest::Run("tiffcp -c lzw " + vltest::Quote(first) + " " + vltest::Quote(second) + " " + vltest::Quote(pages)).status, 0);
  // exiftool tags the first page.
  ASSERT_EQ(vltest::Run("exiftool -q -overwrite_original -IPTC:Caption-Abstract=Cover -EXIF:Artist=Ann " + vltest::Quote(pages)).status, 0);
  // Two "Image Width" lines from tiffinfo show that the file really has two pages.
  ASSERT_EQ(vltest::Run("tiffinfo " + vltest::Quote(pages) + " | grep -c 'Image Width'", false).output, "2\n");

  // Pages count from 1: page 2 is the 400 x 300 one at 150 dots per inch, and it has no caption
  // because exiftool tagged only the first page.
  put(u"ReadImageNumber", Variant::Int32(2));
  ASSERT_EQ(call(u"ReadMetaData", {Variant::String(W(pages))}).hr, com::S_OK);
  EXPECT_EQ(Text(u"OriginalImageType"), u"7");
  EXPECT_EQ(m().FOriginalImageWidth, 400);
  EXPECT_EQ(m().FOriginalImageHeight, 300);
  EXPECT_EQ(Text(u"DPI"), u"150");
  EXPECT_EQ(Text(u"FFO_Caption"), u"");

  put(u"ReadImageNumber", Variant::Int32(1));
  ASSERT_EQ(call(u"ReadMetaData", {Variant::String(W(pages))}).hr, com::S_OK);
  EXPECT_EQ(m().FOriginalImageWidth, 40);
  EXPECT_EQ(Text(u"DPI"), u"72");
  EXPECT_EQ(Text(u"FFO_Caption"), u"Cover");
  EXPECT_EQ(Text(u"ExifValueByName", {Variant::String(u"Artist")}), u"Ann");
  // Even after reading the tagged page, no pixels are held.
  EXPECT_EQ(Text(u"Width"), u"0");
}

// The size ReadMetaData remembers turns region rectangles into pixels both ways while the object
// holds no image: exiftool's fractions read as pixels of the file's 400 x 300, and pixels set by
// the script reach exiftool as fractions.
TEST_F(InteropFileMetadataMembers, TheRememberedSizeDrivesTheRegionMembers) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  // The rectangle is given as fractions of the image; the bars keep exiftool from splitting the
  // list at its commas.
  const std::string path = metatest::ToolMadeFile(
      dir, "people.jpg", "-size 400x300 xc:gray",
      "-XMP-MP:RegionInfoMP={Regions=[{PersonDisplayName=Ann,Rectangle=0.1|, 0.2|, 0.3|, 0.4}]}\n");
  ASSERT_EQ(call(u"ReadMetaData", {Variant::String(W(path))}).hr, com::S_OK);
  EXPECT_EQ(Text(u"Width"), u"0");
  const auto edge = [&](const char16_t* member, int32_t index) {
    return vltest::Text(call(member, {Variant::Int32(index)}).value);
  };
  // Worked through: 0.1 x 400 = 40, 0.2 x 300 = 60, 0.3 x 400 = 120 and 0.4 x 300 = 120.
  EXPECT_EQ(edge(u"XMPRectangleX", 0), u"40");
  EXPECT_EQ(edge(u"XMPRectangleY", 0), u"60");
  EXPECT_EQ(edge(u"XMPRectangleWidth", 0), u"120");
  EXPECT_EQ(edge(u"XMPRectangleHeight", 0), u"120");

  ASSERT_EQ(call(u"AddXMPPersonTag", {Variant::String(u"Bo")}).hr, com::S_OK);
  // Region 1 is Bo's; in pixels it is 100/400 = 0.25, 75/300 = 0.25, 200/400 = 0.5 and 150/300 =
  // 0.5.
  ASSERT_EQ(call(u"SetXMPRectanglePX",
                 {Variant::Int32(1), Variant::Int32(100), Variant::Int32(75), Variant::Int32(200), Variant::Int32(150)})
                .hr,
            com::S_OK);
  const vltest::CallResult r = call(u"OverwriteMetaDataBin", {Variant::Bytes(vltest::ReadBytes(path))});
  ASSERT_EQ(r.hr, com::S_OK) << U8(r.description);
  const std::string written = dir.file("written.jpg");
  vltest::WriteBytes(written, vltest::ArrayBytes(r.value));
  // -n prints the raw numbers, so the fractions can be compared as text.
  const auto regions = vltest::Run("exiftool -s3 -n -XMP-MP:RegionPersonDisplayName -XMP-MP:RegionRectangle " +
                                       vltest::Quote(written),
                                   false);
  // Ann's region comes back as it was read, followed by Bo's as fractions.
  EXPECT_EQ(regions.output, "Ann, Bo\n0.1, 0.2, 0.3, 0.4, 0.25, 0.25, 0.5, 0.5\n");
}

TEST_F(InteropFileMetadataMembers, OverwriteMetaDataBinKeepsTheScanAndExiftoolReadsTheNewValues) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  const std::string profile = dir.file("profile.icc");
  // A profile of 500 bytes, so that the extract at the end can prove it survived by its size
  // alone.
  vltest::WriteBytes(profile, jpegtest::IccProfile(500));
  const std::string path = metatest::ToolMadeJpeg(
      dir, "photo.jpg", "-ICC_Profile<=" + profile +
                                            "\n-IPTC:Caption-Abstract=Old\n-EXIF:Make=Maker\n-EXIF:ExifImageWidth=48\n"
                                            "-EXIF:ExifImageHeight=32\n-XMP-dc:Title=Old\n");
  const std::vector<uint8_t> source = vltest::ReadBytes(path);
  // Warnings the source already gives are allowed; only new ones fail.
  const std::set<std::string> warningsBefore = metatest::ValidationWarnings(path);

  // The script takes the file's metadata, changes it and writes it into the bytes.
  ASSERT_EQ(call(u"ReadMetaData", {Variant::String(W(path))}).hr, com::S_OK);
  put(u"FFO_Caption", Variant::String(u"New caption"));
  put(u"FFO_Title", Variant::String(u"New title"));
  ASSERT_EQ(call(u"ExifSetAttribute", {Variant::String(u"Artist"), Variant::String(u"Ann")}).hr, com::S_OK);
  // Lower bound 0, to show that such an array is taken as well.
  const vltest::CallResult r = call(u"OverwriteMetaDataBin", {Variant::Bytes(source, 0)});
  ASSERT_EQ(r.hr, com::S_OK) << U8(r.description);
  const std::vector<uint8_t> out = vltest::ArrayBytes(r.value);
  const std::string written = dir.file("written.jpg");
  vltest::WriteBytes(written, out);

  // The compressed scan is byte for byte the same: only the metadata segments change.
  EXPECT_EQ(metatest::ScanData(out), metatest::ScanData(source));
  EXPECT_EQ(vltest::Run("exiftool -b -ICC_Profile " + vltest::Quote(written), false).output.size(), 500u);
  for (const std::string& w : metatest::ValidationWarnings(written)) EXPECT_TRUE(warningsBefore.count(w)) << "new warning: " << w;
  const std::map<std::string, std::string> tags = metatest::ExiftoolTags(written);
  // Caption and title set through the FFO members land in both IPTC and XMP dc, while the file's
  // Make is kept.
  EXPECT_EQ(tags.at("[IPTC] Caption-Abstract"), "New caption");
  EXPECT_EQ(tags.at("[IPTC] ObjectName"), "New title");
  EXPECT_EQ(tags.at("[XMP-dc] Description"), "New caption");
  EXPECT_EQ(tags.at("[XMP-dc] Title"), "New title");
  EXPECT_EQ(tags.at("[IFD0] Make"), "Maker");
  EXPECT_EQ(tags.at("[IFD0] Artist"), "Ann");
  // ImageMagick still decodes it to the same pixels.
  EXPECT_EQ(vltest::Run("compare -metric AE " + vltest::Quote(path) + " " + vltest::Quote(written) + " null:").output, "0");
}

TEST_F(InteropFileMetadataMembers, DeleteTrailingDataLeavesNoTrailerAndKeepsTheThumbnail) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  const std::string thumbnail = dir.file("thumbnail.jpg");
  ASSERT_EQ(vltest::Run("convert -size 16x12 gradient:red-blue " + vltest::Quote(thumbnail)).status, 0);
  // The seed makes the plasma image the same on every run.
  const std::string path = metatest::ToolMadeFile(dir, "photo.jpg", "-seed 7 -size 160x120 plasma:fractal",
                                                  "-ThumbnailImage<=" + thumbnail + "\n-EXIF:Make=Maker\n");
  // The file before the junk is appended is exactly what the cut must give back.
  const std::vector<uint8_t> image = vltest::ReadBytes(path);
  std::vector<uint8_t> padded = image;
  const std::string junk = "trailing rubbish from an upload";
  padded.insert(padded.end(), junk.begin(), junk.end());
  vltest::WriteBytes(path, padded);
  // The trailer comes back as the junk, and -validate names it "Unknown trailer" before the cut.
  const auto trailer = [&] { return vltest::Run("exiftool -b -Trailer " + vltest::Quote(path), false).output; };
  const auto verbose = [&] { return vltest::Run("exiftool -v -validate " + vltest::Quote(path), false).output; };
  ASSERT_EQ(trailer(), junk);
  ASSERT_NE(verbose().find("Unknown trailer"), std::string::npos);

  ASSERT_EQ(call(u"DeleteTrailingData", {Variant::String(W(path))}).hr, com::S_OK);
  EXPECT_EQ(vltest::ReadBytes(path), image);
  EXPECT_EQ(trailer(), "");
  const std::string report = verbose();
  // "railer" matches both "Trailer" and "trailer", whatever the case.
  EXPECT_EQ(report.find("railer"), std::string::npos) << report;
  // No errors, warnings or minor warnings after the cut.
  EXPECT_NE(report.find("Validate = 0 0 0"), std::string::npos) << report;
  const std::vector<uint8_t> made = vltest::ReadBytes(thumbnail);
  // The thumbnail in EXIF ends with its own end-of-image marker; it comes out whole, so the cut
  // was made only after the outer image.
  EXPECT_EQ(vltest::Run("exiftool -b -ThumbnailImage " + vltest::Quote(path), false).output, std::string(made.begin(), made.end()));
}

}  // namespace
}  // namespace vl::server

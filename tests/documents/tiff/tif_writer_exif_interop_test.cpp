// The EXIF record in a page we write, as libtiff and exiftool read it: the descriptive tags in
// the page's own directory in the forms the tag table gives them, and a camera's Exif, GPS and
// Interop directories in files of either byte order.
#include <gtest/gtest.h>

#include <sstream>

#include "documents/tiff/tif_image.h"
#include "codecs/jpeg/vl_jpeg.h"
#include "tests/documents/tiff/tiff_testing.h"

using namespace vl;
using vltest::Quote;

// Helpers under a name of their own: test files of a folder are compiled together.
namespace exifpages {

// The lines of a tiffdump listing that name the tag, without the offsets of its values.
std::string DumpedTag(const std::string& listing, const std::string& name) {
  std::istringstream in(listing);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(name + " (", 0) == 0) return line;
  return "";
}

// An exiftool listing of the groups, without the tags that hold offsets.
std::string ExifListing(const std::string& path) {
  return vltest::Run("exiftool -a -G1 -s -n -ExifIFD:all -GPS:all -InteropIFD:all " + Quote(path) +
                         " | grep -a -v -e Offset -e '^\\[ExifTool\\]'",
                     false)
      .output;
}

}  // namespace exifpages

TEST(InteropTiffWriteExif, DescriptiveTagsTakeTheFormsOfTheTagTable) {
  using namespace exifpages;
  REQUIRE_TOOL("tiffdump");
  vltest::TempDir dir;
  TTIFImage page;
  page.Assign(TBitmap(2, 2, pf24bit));
  const std::pair<const char16_t*, const char16_t*> values[] = {
      {u"Orientation", u"6"},
      {u"PlanarConfiguration", u"1"},
      {u"YCbCrPositioning", u"2"},
      {u"YCbCrSubSampling", u"2,1"},
      {u"WhitePoint", u"313/1000,329/1000"},
      {u"YCbCrCoefficients", u"299/1000,587/1000,114/1000"},
      {u"ReferenceBlackWhite", u"0/1,255/1,128/1,255/1,128/1,255/1"},
      {u"DateTime", u"2024:05:17 09:30"},
      {u"Artist", u"Ann"},
  };
  for (const auto& [name, value] : values) ASSERT_TRUE(page.Exif.SetValue(name, value)) << U8(name);
  const std::string path = dir.file("descriptive.tif");
  TMemoryStream s;
  page.SaveToStream(s);
  vltest::WriteBytes(path, s.Bytes());
  const std::string listing = vltest::Run("tiffdump " + Quote(path), false).output;
  // Type and count as the file format's table of the page's entries gives them; DateTime is
  // padded with blanks to its 20 bytes.
  const std::pair<const char*, const char*> expected[] = {
      {"Orientation", "Orientation (274) SHORT (3) 1<6>"},
      {"PlanarConfig", "PlanarConfig (284) SHORT (3) 1<1>"},
      {"YCbCrPositioning", "YCbCrPositioning (531) SHORT (3) 1<2>"},
      {"YCbCrSubsampling", "YCbCrSubsampling (530) SHORT (3) 2<2 1>"},
      {"Whitepoint", "Whitepoint (318) RATIONAL (5) 2<0.313 0.329>"},
      {"YCbCrCoefficients", "YCbCrCoefficients (529) RATIONAL (5) 3<0.299 0.587 0.114>"},
      {"ReferenceBlackWhite", "ReferenceBlackWhite (532) RATIONAL (5) 6<0 255 128 255 128 255>"},
      {"DateTime", "DateTime (306) ASCII (2) 20<2024:05:17 09:30   \\0>"},
      {"Artist", "Artist (315) ASCII (2) 4<Ann\\0>"},
  };
  for (const auto& [name, line] : expected) EXPECT_EQ(DumpedTag(listing, name), line) << listing;
}

TEST(InteropTiffWriteExif, ACamerasDirectoriesGoIntoFilesOfEitherByteOrder) {
  using namespace exifpages;
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("tiffcp");
  vltest::TempDir dir;
  const std::string camera = vltest::DataPath("tiff/olympus-makernote.jpg");
  TvlJpeg jpeg;
  jpeg.LoadFromBytes(vltest::ReadBytes(camera));
  TTIFImage page;
  page.Assign(TBitmap(4, 3, pf24bit));
  page.Exif.Assign(jpeg.Exif);
  ASSERT_TRUE(page.Exif.SetValue(u"GPSLatitudeRef", u"N"));
  ASSERT_TRUE(page.Exif.SetValue(u"GPSLatitude", u"59/1,54/1,0/1"));
  const std::string little = dir.file("little.tif");
  TMemoryStream s;
  page.SaveToStream(s);
  vltest::WriteBytes(little, s.Bytes());
  const std::string listing = ExifListing(little);
  for (const char* group : {"[ExifIFD]", "[GPS]", "[InteropIFD]"})
    ASSERT_NE(listing.find(group), std::string::npos) << group << "\n" << listing;
  EXPECT_NE(listing.find("GPSLatitude                     : 59.9"), std::string::npos) << listing;

  // The page as the first of a big-endian file made by libtiff.
  const std::string rgb = dir.file("rgb.tif"), big = dir.file("big.tif"), both = dir.file("both.tif");
  ASSERT_EQ(vltest::Run("convert -size 5x4 xc:red " + Quote(rgb)).status, 0);
  ASSERT_EQ(vltest::Run("tiffcp -B " + Quote(rgb) + " " + Quote(big)).status, 0);
  InsertTIFPage(W(big), W(both), 1, page);
  ASSERT_EQ(vltest::ReadBytes(both)[0], 'M');
  EXPECT_EQ(ExifListing(both), listing);
  const auto warnings = vltest::Run("exiftool -validate -warning -a " + Quote(both), false).output;
  EXPECT_EQ(warnings.find("Bad"), std::string::npos) << warnings;
}

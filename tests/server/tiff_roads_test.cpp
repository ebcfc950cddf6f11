// TIFF on the input roads of Manage: the page ReadImageNumber names with what the reader copies
// into the object, data it cannot read, the loader of merge images and the size probe.
#include <gtest/gtest.h>

#include "documents/tiff/tiff_messages.h"
#include "platform/core/base64.h"
#include "server/image_loader.h"
#include "tests/codecs/jpeg/jpeg_fixture.h"
#include "tests/documents/tiff/tiff_builder.h"
#include "tests/server/manage_fixture.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace {

using com::Variant;
using TiffRoads = vltest::ManageFixture;
using InteropTiffRoads = vltest::ManageFixture;
using namespace vltest;

// Page 1: 4 x 2 RGB, PackBits, 300 dpi, a headline; page 2: 8 x 1 bilevel BlackIsZero, Group
// 3 code, at 118.1 pixels per centimetre; page 3: 2 x 1 CMYK.
TiffBytes ThreePages() {
  // Tags 282 and 283 are the TIFF XResolution and YResolution; with no ResolutionUnit tag on this
  // page, the TIFF default unit, the inch, applies, so both read as 300 dpi.
  auto p1 = BasicFields(4, 2, {8, 8, 8}, 32773, 2);
  p1.push_back(Rational(282, 300, 1));
  p1.push_back(Rational(283, 300, 1));
  p1.push_back(Long(33723, {0x1C026900, 0x03484F50, 0}));  // 2:105 "HOP"
  auto p2 = BasicFields(8, 1, {1}, 3, 1);
  // Only XResolution is given, as 1181/10 = 118.1, and tag 296, ResolutionUnit, is 3, centimetres;
  // the missing YResolution is why the probe below reports a YDPI of 0 for this page.
  p2.push_back(Rational(282, 1181, 10));
  p2.push_back(Short(296, {3}));
  auto p3 = BasicFields(2, 1, {8, 8, 8, 8}, 1, 5);
  return TiffBuilder(true).Build({{p1, {{0xE9, 0x10}}},  // 24 bytes of 0x10
                                  {p2, {{0x98}}},  // white 8: 10011
                                  {p3, {{0, 0, 0, 0, 0, 255, 255, 0}}}});
}

TEST_F(TiffRoads, ReadsThePageItIsAskedFor) {
  put(u"IgnoreInputFileType", Variant::Bool(false));
  ASSERT_EQ(call(u"ReadStream", {Variant::String(u"tiff"), Variant::Bytes(ThreePages())}).hr, com::S_OK);
  EXPECT_EQ(Text(get(u"OriginalImageType").value), u"7");
  EXPECT_EQ(Text(get(u"Width").value), u"4");
  EXPECT_EQ(Text(get(u"ColorDepth").value), u"24");
  // The page has 4 × 2 × 3 = 24 samples, all 0x10, so even the last pixel, (3, 1), is 0x101010.
  EXPECT_EQ(m().bmpMemory->PixelColor(3, 1), 0x101010u);
  EXPECT_EQ(m().FDPI, 300);
  EXPECT_EQ(m().FFileInfo->Headline, u"HOP");
  EXPECT_EQ(Text(get(u"CompressionType").value), u"1");  // ctPackbits
  EXPECT_EQ(Text(get(u"WasCMYK").value), u"False");

  // ReadImageNumber stays set across reads, so every later read in this test takes the page named
  // here until it is put again.
  put(u"ReadImageNumber", Variant::Int32(2));
  ASSERT_EQ(call(u"ReadStream", {Variant::String(u"tif"), Variant::Bytes(ThreePages())}).hr, com::S_OK);
  EXPECT_EQ(Text(get(u"Width").value), u"8");
  EXPECT_EQ(Text(get(u"ColorDepth").value), u"1");
  EXPECT_EQ(m().bmpMemory->PixelColor(0, 0), 0u);  // white-coded runs are 0: black on BlackIsZero
  EXPECT_EQ(m().FDPI, 300);                        // 118.1 x 2.54
  // Page 2 carries no IPTC tag, so the headline from the earlier read does not survive this one.
  EXPECT_EQ(m().FFileInfo->Headline, u"");
  EXPECT_EQ(Text(get(u"CompressionType").value), u"3");  // ctGroup3

  // ReadVariant passes no type name, yet the page number still applies.
  put(u"ReadImageNumber", Variant::Int32(3));
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(ThreePages())}).hr, com::S_OK);
  EXPECT_EQ(Text(get(u"WasCMYK").value), u"True");
  // The second CMYK pixel is 0, 255, 255, 0; the first is all-zero ink.
  EXPECT_EQ(m().bmpMemory->PixelColor(1, 0), 0xFFu);  // yellow ink and magenta: red
  EXPECT_EQ(Text(get(u"CompressionType").value), u"0");
}

// A good read comes first, so the failed one can be seen to clear Width while OriginalImageType
// keeps the earlier value.
TEST_F(TiffRoads, UnreadablePagesLeaveNoImage) {
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(ThreePages())}).hr, com::S_OK);
  put(u"ReadImageNumber", Variant::Int32(4));
  const auto r = call(u"ReadVariant", {Variant::Bytes(ThreePages())});
  EXPECT_EQ(r.scode, com::E_UNEXPECTED);
  EXPECT_EQ(r.description, tiffmsg::kPageNotFound);
  EXPECT_EQ(Text(get(u"Width").value), u"0");
  EXPECT_EQ(Text(get(u"OriginalImageType").value), u"7");
  // Back to page 1, so the next failure comes from the header alone: a big-endian header whose
  // version word is 43, not the 42 of a classic TIFF.
  put(u"ReadImageNumber", Variant::Int32(1));
  const auto bad = call(u"ReadVariant", {Variant::Bytes(TiffBytes{'M', 'M', 0, 43, 0, 0, 0, 8})});
  EXPECT_EQ(bad.scode, com::E_UNEXPECTED);
  EXPECT_EQ(bad.description, tiffmsg::kNotTiff);
  // The object stays usable.
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(ThreePages())}).hr, com::S_OK);
  // Width 4 again shows that the object reads page 1 normally after two failed reads.
  EXPECT_EQ(Text(get(u"Width").value), u"4");
}

// The loader and the probe share one stream; each is given the page number itself, and page 2 is
// asked for first.
TEST(TiffLoaderAndProbe, PageOfAFileAndItsSize) {
  TMemoryStream stream(ThreePages());
  TBitmap bitmap;
  TAlpha alpha;
  const TLoadedImage loaded = LoadImageFromStream(stream, bitmap, u".tif", false, 2, alpha);
  EXPECT_EQ(loaded.ImageType, gfTIF);
  EXPECT_EQ(bitmap.Width(), 8);
  TImageDimensions dims;
  ASSERT_TRUE(GetImageDimensions(stream, 2, dims));
  EXPECT_EQ(dims.Width, 8);
  EXPECT_EQ(dims.Height, 1);
  EXPECT_EQ(dims.XDPI, 300);  // 118.1 / 0.3937007874 = 299.97
  EXPECT_EQ(dims.YDPI, 0);
  // Page 1 gets 300 from its 300/1 rationals and the default inch unit, with no conversion.
  ASSERT_TRUE(GetImageDimensions(stream, 1, dims));
  EXPECT_EQ(dims.XDPI, 300);
  EXPECT_FALSE(GetImageDimensions(stream, 9, dims));
  // A failed probe of a page that does not exist also resets the dimensions it was given, not only
  // the returned flag.
  EXPECT_EQ(dims.Width, 0);
}

}  // namespace
TEST_F(InteropTiffRoads, TheEncoderByTypeNameWritesNoIccProfile) {
  // TIFData and WriteFile keep the object's profile; NewFileSize, Base64Out and StreamToBrowser
  // with "tif" write the same page without it.
  REQUIRE_TOOL("tiffinfo");
  vltest::TempDir dir;
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp(6, 4, pf24bit))}).hr, com::S_OK);
  put(u"KeepICCProfile", Variant::Bool(true));
  // The profile is put into the object directly; KeepICCProfile set just before lets TIFData write
  // it.
  m().FICCProfile->CopyFrom(TMemoryStream(jpegtest::IccProfile(300)));
  const std::string withProfile = dir.file("data.tif"), byName = dir.file("name.tif");
  vltest::WriteBytes(withProfile, vltest::ArrayBytes(get(u"TIFData").value));
  // Base64Out with "tif" and NewFileSize with ".TIFF" must name the same encoder, since the
  // decoded size is the expected file size.
  const std::vector<uint8_t> named = DecodeBase64(U8(vltest::Text(call(u"Base64Out", {Variant::String(u"tif")}).value)));
  vltest::WriteBytes(byName, named);
  EXPECT_EQ(vltest::Text(get(u"NewFileSize", {Variant::String(u".TIFF")}).value), W(std::to_string(named.size())));
  const std::string info = vltest::Run("tiffinfo " + vltest::Quote(withProfile), false).output;
  EXPECT_NE(info.find("ICC Profile: <present>, 300 bytes"), std::string::npos) << info;
  const auto named_info = vltest::Run("tiffinfo " + vltest::Quote(byName), false);
  EXPECT_EQ(named_info.status, 0) << named_info.output;
  EXPECT_EQ(named_info.output.find("ICC Profile"), std::string::npos) << named_info.output;
  EXPECT_NE(named_info.output.find("Image Width: 6 Image Length: 4"), std::string::npos) << named_info.output;
  // The profile stays with the object.
  EXPECT_EQ(m().FICCProfile->Size(), 300);
}

}  // namespace vl::server

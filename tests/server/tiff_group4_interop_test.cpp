// Colour images written as Group 4 TIFF: libtiff reads the page as CCITT Group 4, and the black and
// white pixels ImageMagick and libtiff decode are the source's colours against the threshold of
// 127 (white where red + green + blue > 381), for 24-bit and paletted sources made by ImageMagick.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/strings.h"
#include "tests/server/manage_fixture.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace {

using com::Variant;
using InteropTiffGroup4 = vltest::ManageFixture;

// The source's pixels as ImageMagick reads them, each white (255) or black (0) by the threshold.
std::string ThresholdOf(const std::string& image) {
  const auto r = vltest::Run("convert " + vltest::Quote(image) + " -depth 8 rgb:-", false);
  EXPECT_EQ(r.status, 0) << image;
  std::string bw;
  for (size_t p = 0; p + 2 < r.output.size(); p += 3) {
    const int sum = uint8_t(r.output[p]) + uint8_t(r.output[p + 1]) + uint8_t(r.output[p + 2]);
    bw.push_back(sum > 381 ? '\xFF' : '\0');
  }
  return bw;
}

std::string GreyBytes(const std::string& image) {
  const auto r = vltest::Run("convert " + vltest::Quote(image) + " -depth 8 gray:-", false);
  EXPECT_EQ(r.status, 0) << image;
  return r.output;
}

TEST_F(InteropTiffGroup4, ColourImagesWrittenAsGroup4ShowTheirThreshold) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("tiffinfo");
  REQUIRE_TOOL("tiffcp");
  vltest::TempDir dir;
  // A fractal of thousands of colours around the threshold, 101 pixels wide (rows of 13 bytes, the
  // last holding 5 pixels), as 24 bits, as 8 bits with a palette of 60 colours and as 4 bits.
  const std::string photo = dir.file("photo.bmp");
  ASSERT_EQ(vltest::Run("convert -size 101x37 -seed 7 plasma:fractal -type TrueColor " + vltest::Quote(photo)).status, 0);
  const struct {
    const char* name;
    std::string options;
  } sources[] = {{"24-bit", ""}, {"8-bit", "-colors 60 -type Palette"}, {"4-bit", "-colors 16 -type Palette -depth 4"}};
  for (const auto& source : sources) {
    SCOPED_TRACE(source.name);
    const std::string bmp = dir.file(std::string(source.name) + ".bmp");
    ASSERT_EQ(vltest::Run("convert " + vltest::Quote(photo) + " " + source.options + " BMP3:" + vltest::Quote(bmp)).status, 0);
    const std::string expected = ThresholdOf(bmp);
    ASSERT_EQ(expected.size(), 101u * 37u);
    ASSERT_NE(expected.find('\0'), std::string::npos);
    ASSERT_NE(expected.find('\xFF'), std::string::npos);

    ASSERT_EQ(call(u"ReadFile", {Variant::String(W(bmp))}).hr, com::S_OK);
    put(u"CompressionType", Variant::Int32(2));
    const std::string tif = dir.file(std::string(source.name) + ".tif");
    ASSERT_EQ(call(u"WriteFile", {Variant::String(W(tif))}).hr, com::S_OK);
    EXPECT_EQ(vltest::Text(get(u"ColorDepth").value), u"1");

    const auto info = vltest::Run("tiffinfo " + vltest::Quote(tif), false);
    EXPECT_NE(info.output.find("CCITT Group 4"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Image Width: 101 Image Length: 37"), std::string::npos) << info.output;
    EXPECT_EQ(GreyBytes(tif), expected);
    // libtiff's own decoding, written out uncompressed.
    const std::string plain = dir.file(std::string(source.name) + "-plain.tif");
    ASSERT_EQ(vltest::Run("tiffcp -c none " + vltest::Quote(tif) + " " + vltest::Quote(plain)).status, 0);
    EXPECT_EQ(GreyBytes(plain), expected);
  }
}

}  // namespace
}  // namespace vl::server

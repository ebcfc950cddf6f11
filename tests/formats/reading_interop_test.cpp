// The one value of settings every reader is handed and the one value of what it found, on files
// ImageMagick makes: resolution, CMYK, a TIFF page's compression, a JPEG's coding, the page read
// and whether the ICC profile is read.
#include "formats/reading.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/codecs/jpeg/jpeg_fixture.h"
#include "tests/support/testing.h"

using namespace vl;

namespace {

// Makes `name` with ImageMagick from the arguments and returns its bytes.
std::vector<uint8_t> Made(const vltest::TempDir& dir, const std::string& args, const std::string& name) {
  // A failed conversion is reported with EXPECT rather than ASSERT, so the test goes on and still
  // reads the path.
  const std::string path = dir.file(name);
  const vltest::CommandResult r = vltest::Run("convert " + args + " " + vltest::Quote(path));
  EXPECT_EQ(r.status, 0) << r.output;
  return vltest::ReadBytes(path);
}

// Describes one file ImageMagick makes and the values ResultOf should find in it. A compression of
// 0 marks a PSD case and picks the PSD reader.
struct ResultCase {
  const char* what;
  std::string args, name;
  int32_t xdpi, ydpi;
  bool wasCMYK;
  uint16_t compression;  // TIFF only
};

TEST(InteropReading, TiffAndPsdResults) {
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  // For TIFF, ImageMagick's RLE compression is PackBits, code 32773; None is code 1.
  const ResultCase cases[] = {
      {"PackBits TIFF", "-size 4x3 xc:red -units PixelsPerInch -density 300x150 -compress RLE", "a.tif", 300, 150, false,
       32773},
      {"CMYK TIFF", "-size 4x3 xc:red -colorspace CMYK -units PixelsPerInch -density 72 -compress None", "b.tif", 72, 72,
       true, 1},
      {"RGB PSD", "-size 4x3 xc:blue -units PixelsPerInch -density 200x100", "c.psd", 200, 100, false, 0},
      {"CMYK PSD", "-size 4x3 xc:blue -colorspace CMYK -units PixelsPerInch -density 96", "d.psd", 96, 96, true, 0},
  };
  for (const ResultCase& c : cases) {
    const std::vector<uint8_t> bytes = Made(dir, c.args, c.name);
    ReadResult found;
    TTIFImage page;
    TPSDImage psd;
    // A TIFF result must carry its compression, while a PSD result must leave the optional empty.
    if (c.compression) {
      page.LoadFromBytes(bytes);
      found = ResultOf(page);
      ASSERT_TRUE(found.compression) << c.what;
      EXPECT_EQ(*found.compression, c.compression) << c.what;
    } else {
      psd.LoadFromBytes(bytes);
      found = ResultOf(psd);
      EXPECT_FALSE(found.compression) << c.what;
    }
    EXPECT_EQ(found.xdpi, c.xdpi) << c.what;
    EXPECT_EQ(found.ydpi, c.ydpi) << c.what;
    // Both readers must fill wasCMYK, and it must be true only for the CMYK inputs.
    ASSERT_TRUE(found.wasCMYK) << c.what;
    EXPECT_EQ(*found.wasCMYK, c.wasCMYK) << c.what;
    EXPECT_NE(found.fileInfo, nullptr) << c.what;
    EXPECT_NE(found.exif, nullptr) << c.what;
    // The JPEG part stays empty for readers other than JPEG.
    EXPECT_FALSE(found.jpeg) << c.what;
  }
}

TEST(InteropReading, JpegResults) {
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  struct JpegCase {
    const char* what;
    std::string args;
    int32_t xdpi, ydpi;
    bool grayscale, progressive, wasCMYK;
  };
  // The CMYK case sets no density, so it expects 0 for both resolutions.
  const JpegCase cases[] = {
      {"baseline colour", "-size 16x16 xc:orange -units PixelsPerInch -density 72x96", 72, 96, false, false, false},
      {"progressive grey", "-size 16x16 xc:gray40 -colorspace Gray -interlace Plane -units PixelsPerInch -density 300",
       300, 300, true, true, false},
      {"CMYK", "-size 16x16 xc:orange -colorspace CMYK", 0, 0, false, false, true},
  };
  int n = 0;
  for (const JpegCase& c : cases) {
    const std::vector<uint8_t> bytes = Made(dir, c.args, "j" + std::to_string(n++) + ".jpg");
    TBuildJpeg jpeg;
    TMemoryStream stream(bytes);
    LoadJpegData(jpeg, stream);
    const ReadResult found = ResultOf(jpeg);
    EXPECT_EQ(found.xdpi, c.xdpi) << c.what;
    EXPECT_EQ(found.ydpi, c.ydpi) << c.what;
    ASSERT_TRUE(found.jpeg) << c.what;
    EXPECT_EQ(found.jpeg->grayscale, c.grayscale) << c.what;
    EXPECT_EQ(found.jpeg->progressive, c.progressive) << c.what;
    ASSERT_TRUE(found.wasCMYK) << c.what;
    EXPECT_EQ(*found.wasCMYK, c.wasCMYK) << c.what;
    // `carried` must point at the loader's own CarriedSegments, not at a copy.
    EXPECT_EQ(found.carried, &jpeg.CarriedSegments) << c.what;
  }
}

// The page number and the profile switch reach the TIFF reader: page 2 of two of different
// sizes, and the profile ImageMagick embedded read only when asked for.
TEST(InteropReading, TiffTakesItsSettings) {
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  const std::string icc = dir.file("p.icc");
  vltest::WriteBytes(icc, jpegtest::IccProfile(400));
  const std::vector<uint8_t> bytes =
      Made(dir, "-size 5x4 xc:red -size 7x3 xc:blue -profile " + vltest::Quote(icc), "two.tif");
  for (bool keep : {false, true}) {
    ReadSettings settings;
    // Page numbers count from 1, so page 2 is the 7×3 one.
    settings.imageNumber = 2;
    settings.keepICCProfile = keep;
    TTIFImage page;
    // Configure runs before LoadFromBytes, so the page number and the profile switch are already
    // set when the file is read.
    Configure(page, settings);
    page.LoadFromBytes(bytes);
    const TBitmap bitmap = page.Decode();
    EXPECT_EQ(bitmap.Width(), 7);
    EXPECT_EQ(bitmap.Height(), 3);
    // The embedded profile must be present only when keepICCProfile was set.
    EXPECT_EQ(ResultOf(page).iccProfile->HasICCProfile(), keep);
  }
}

}  // namespace

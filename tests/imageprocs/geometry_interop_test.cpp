// Rotations by quarter turns, flips, crops and the 24-bit BMP writer checked with ImageMagick,
// which computes the same pixels exactly.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "imageprocs/bmpimage.h"
#include "imageprocs/resize.h"
#include "imageprocs/rotate.h"
#include "platform/core/strings.h"
#include "tests/imageprocs/imageprocs_testing.h"
#include "tests/support/testing.h"

using namespace vl;

namespace {

// The number of pixels that differ between two image files, as ImageMagick counts them.
std::string DifferentPixels(const std::string& a, const std::string& b) {
  const auto r = vltest::Run("compare -metric AE " + vltest::Quote(a) + " " + vltest::Quote(b) + " null: 2>&1");
  return r.output;
}

}  // namespace

TEST(InteropGeometry, SameAsImageMagick) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("compare");
  vltest::TempDir dir;
  struct Case {
    const char* name;
    std::function<void(TBitmap&)> ours;
    std::string magick;
  } cases[] = {
      {"rotate 90", [](TBitmap& b) { RotateBitmap(b, 90, false, 0); }, "-rotate -90"},
      {"rotate 180", [](TBitmap& b) { RotateBitmap(b, 180, false, 0); }, "-rotate 180"},
      {"rotate 270", [](TBitmap& b) { RotateBitmap(b, 270, false, 0); }, "-rotate 90"},
      {"flip rows", [](TBitmap& b) { FlipBitmapX(b); }, "-flip"},
      {"flip columns", [](TBitmap& b) { FlipBitmapY(b); }, "-flop"},
      {"crop", [](TBitmap& b) { CropBitmap(b, 3, 2, 20, 13, 0); }, "-crop 18x12+3+2 +repage"},
      // A background the halftone palette holds, so that both fill with it exactly.
      {"extend", [](TBitmap& b) { CropBitmap(b, -3, -2, 40, 24, RGBColor(204, 51, 0)); },
       "-background 'rgb(204,51,0)' -extent 44x27-3-2"},
  };
  for (TPixelFormat pf : {pf8bit, pf24bit}) {
    const TBitmap source = vltest::NoiseBitmap(37, 23, pf, 11);
    const std::string input = dir.file("source" + std::to_string(int(pf)) + ".bmp");
    source.SaveToFile(W(input));
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << BitsPerPixel(pf) << " bits");
      TBitmap b = source;
      c.ours(b);
      const std::string ours = dir.file("ours.bmp"), theirs = dir.file("theirs.ppm");
      b.SaveToFile(W(ours));
      ASSERT_EQ(vltest::Run("convert " + vltest::Quote(input) + " " + c.magick + " " + vltest::Quote(theirs)).status, 0);
      EXPECT_EQ(DifferentPixels(ours, theirs), "0");
    }
  }
}

TEST(InteropGeometry, ImageMagickReadsTheTwentyFourBitWriter) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("identify");
  vltest::TempDir dir;
  TBMPImage image;
  static_cast<TBitmap&>(image) = vltest::NoiseBitmap(13, 5, pf24bit, 2);
  image.SetXPelsPerMeter(2835);
  image.SetYPelsPerMeter(11811);
  const std::string path = dir.file("ours.bmp");
  image.SaveToFile(W(path));
  std::istringstream info(vltest::Run("identify -format '%w %h %x %y' " + vltest::Quote(path)).output);
  int w = 0, h = 0;
  double x = 0, y = 0;
  info >> w >> h >> x >> y;
  EXPECT_EQ(w, 13);
  EXPECT_EQ(h, 5);
  EXPECT_NEAR(x, 28.35, 1e-9);  // pixels per centimetre
  EXPECT_NEAR(y, 118.11, 1e-9);
  // Same pixels as the platform writer's file of the same bitmap.
  const std::string plain = dir.file("plain.bmp");
  static_cast<const TBitmap&>(image).SaveToFile(W(plain));
  EXPECT_EQ(DifferentPixels(path, plain), "0");
}

// The general-purpose bitmap's inversion, crop, sharpening and border detection checked against
// ImageMagick where it computes the same thing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "imageprocs/nv_bitmap.h"
#include "platform/core/strings.h"
#include "tests/imageprocs/imageprocs_testing.h"
#include "tests/support/testing.h"

namespace nvinterop {

using namespace vl;

std::string Magick(const std::string& args) {
  const auto r = vltest::Run("convert " + args);
  EXPECT_EQ(r.status, 0) << r.output;
  return r.output;
}

// The number of pixels that differ, as ImageMagick's compare counts them.
std::string Differing(const std::string& a, const std::string& b) {
  return vltest::Run("compare -metric AE " + vltest::Quote(a) + " " + vltest::Quote(b) + " null: 2>&1").output;
}

TEST(InteropNvBitmap, InvertCropAndSharpenAsImageMagick) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("compare");
  vltest::TempDir dir;
  TBMPImage noise;
  static_cast<TBitmap&>(noise) = vltest::NoiseBitmap(29, 17, pf24bit, 5);
  const std::string input = dir.file("in.bmp");
  noise.SaveToFile(W(input));
  struct Case {
    const char* name;
    std::function<void(TnvBitmap&)> ours;
    std::string magick;
  } cases[] = {
      {"invert", [](TnvBitmap& b) { b.Invert(); }, "-negate"},
      {"crop", [](TnvBitmap& b) { b.Crop(4, 3, 20, 15); }, "-crop 17x13+4+3 +repage"},
      {"extend", [](TnvBitmap& b) {
         b.SetBGColor(RGBColor(10, 200, 30));
         b.Crop(-3, -2, 31, 18);
       },
       "-background 'rgb(10,200,30)' -extent 35x21-3-2"},
      // The kernel of Sharpen(10) sums to 1, so inside the image both apply it unscaled; the
      // border rows and columns, where the two treat missing neighbours apart, are cut off.
      {"sharpen", [](TnvBitmap& b) {
         b.Sharpen(10);
         b.Crop(1, 1, 27, 15);
       },
       "-morphology Convolve '3x3: 0,-1,0 -1,5,-1 0,-1,0' -crop 27x15+1+1 +repage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TnvBitmap image;
    image.Assign(noise);
    c.ours(image);
    const std::string ours = dir.file(std::string(c.name) + "-ours.bmp");
    const std::string theirs = dir.file(std::string(c.name) + "-theirs.ppm");
    static_cast<const TBMPImage&>(image).SaveToFile(W(ours));
    Magick(vltest::Quote(input) + " " + c.magick + " " + vltest::Quote(theirs));
    EXPECT_EQ(Differing(ours, theirs), "0");
  }
}

TEST(InteropNvBitmap, BorderOfABlockAsImageMagickTrims) {
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  TBMPImage page;
  page.SetSize(120, 90);
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 120; ++x) {
      const bool block = x >= 33 && x <= 71 && y >= 21 && y <= 60;
      page.SetPixelColor(x, y, block ? RGBColor(20, 20, 20) : RGBColor(255, 255, 255));
    }
  const std::string path = dir.file("page.bmp");
  page.SaveToFile(W(path));
  TnvBitmap image;
  image.Assign(page);
  ASSERT_TRUE(image.DetectBorder(true));
  const std::string ours = std::to_string(image.FSelectionX2 - image.FSelectionX1 + 1) + "x" +
                           std::to_string(image.FSelectionY2 - image.FSelectionY1 + 1) + "+" +
                           std::to_string(image.FSelectionX1) + "+" + std::to_string(image.FSelectionY1);
  EXPECT_EQ(ours, Magick(vltest::Quote(path) + " -format %@ info:"));
}

}  // namespace nvinterop

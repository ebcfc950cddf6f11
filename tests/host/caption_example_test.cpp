// The caption example of examples/ runs through velmora-host: ImageMagick reads the JPEG it
// writes, with the frame, the caption and the turned credit where the script puts them and the
// rest of the photo as it was.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/strings.h"
#include "platform/graphics/bitmap.h"
#include "tests/host/host_fixture.h"
#include "tests/support/font_fixtures.h"

namespace {

// A JPEG as ImageMagick decodes it, through a BMP file.
vl::TBitmap DecodedCaptionFile(const vltest::HostFixture& fx, const std::string& jpeg) {
  const std::string bmp = fx.dir().file(jpeg + ".bmp");
  EXPECT_EQ(vltest::Run("convert " + vltest::Quote(fx.dir().file(jpeg)) + " BMP3:" + vltest::Quote(bmp)).status, 0);
  vl::TBitmap b;
  b.LoadFromFile(vl::Utf8ToWide(bmp));
  return b;
}

int ColourDistance(vl::TColor a, vl::TColor b) {
  return std::max({std::abs(int(vl::GetRValue(a)) - int(vl::GetRValue(b))),
                   std::abs(int(vl::GetGValue(a)) - int(vl::GetGValue(b))),
                   std::abs(int(vl::GetBValue(a)) - int(vl::GetBValue(b)))});
}

TEST(InteropHostExamples, CaptionFramesTextOnThePhoto) {
  REQUIRE_FONTS();
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("identify");
  const vltest::ExampleRun fx("09-caption.js", {"sample-photo.jpg"}, "caption.jpg");
  ASSERT_TRUE(fx.Printed({"read sample-photo.jpg: 640 x 480", "in 2 line(s)", "wrote caption.jpg: 640 x 480"}));
  EXPECT_EQ(vltest::Run("identify -format '%w %h %Q' " + vltest::Quote(fx.dir().file("caption.jpg"))).output,
            "640 480 90");

  const vl::TBitmap photo = DecodedCaptionFile(fx, "sample-photo.jpg");
  const vl::TBitmap drawn = DecodedCaptionFile(fx, "caption.jpg");
  ASSERT_EQ(drawn.Width(), 640);
  // Inside the frame, left of the caption: white. Its border, 24 pixels in from the left: dark.
  EXPECT_LT(ColourDistance(drawn.PixelColor(40, 440), vl::clWhite), 16);
  EXPECT_LT(ColourDistance(drawn.PixelColor(24, 420), vl::RGBColor(0x20, 0x30, 0x40)), 40);
  // The caption's ink and the credit's white glyphs.
  int ink = 0, credit = 0;
  for (int y = 380; y < 450; ++y)
    for (int x = 60; x < 580; ++x) ink += ColourDistance(drawn.PixelColor(x, y), vl::RGBColor(0x20, 0x30, 0x60)) < 48;
  for (int y = 150; y < 364; ++y)
    for (int x = 590; x < 620; ++x) credit += ColourDistance(drawn.PixelColor(x, y), vl::clWhite) < 48;
  EXPECT_GT(ink, 1500);
  EXPECT_GT(credit, 150);
  // Away from the drawing the photo is as it was, but for the new JPEG's own rounding.
  int far = 0;
  for (int y = 0; y < 300; y += 3)
    for (int x = 0; x < 560; x += 3) far = std::max(far, ColourDistance(drawn.PixelColor(x, y), photo.PixelColor(x, y)));
  EXPECT_LT(far, 24);
}

}  // namespace

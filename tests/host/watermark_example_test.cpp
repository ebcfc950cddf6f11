// The watermark example of examples/ runs through velmora-host; ImageMagick's composite of the same
// logo onto the photo (dissolved by the example's transparency, once and tiled) gives the same
// pictures, and ImageMagick reads the logo's alpha channel as the mask the example saves.
#include <gtest/gtest.h>

#include "tests/host/host_fixture.h"

namespace {

TEST(InteropHostWatermarkExample, OnceAndTiledAsCompositeDoesIt) {
  REQUIRE_TOOL("composite");
  REQUIRE_TOOL("compare");
  REQUIRE_TOOL("convert");
  const vltest::ExampleRun fx("11-watermark.js", {"sample-alpha.png", "sample-photo.jpg"},
                              "once.bmp tiled.bmp mask.bmp");
  ASSERT_TRUE(fx.Printed({"logo: 96 x 72, alpha true", "wrote once.bmp: 640 x 480, alpha false",
                          "wrote tiled.bmp: 640 x 480"}));
  const std::string logo = fx.dir().file("sample-alpha.png");

  // composite's dissolve scales the logo's alpha as TransPercent does (30 % transparent is 70 %
  // dissolve). It gets the photo as the library decodes it (the 32-bit library's JPEG class
  // decodes a little differently from ImageMagick's), so only the blend differs: composite works
  // at 16 bits and rounds once, ours rounds the blend at 8 bits, and a channel may differ by one
  // level.
  const std::string decoded = fx.dir().file("photo.bmp");
  std::string decode = "var m = Server.CreateObject(\"" + vltest::ProgId() +
                       "\"); m.ReadFile(\"sample-photo.jpg\"); m.WriteFile(\"photo.bmp\");";
  ASSERT_EQ(fx.Script(decode).status, 0);
  const std::string imOnce = fx.dir().file("im-once.bmp"), imTiled = fx.dir().file("im-tiled.bmp");
  ASSERT_EQ(vltest::Run("composite -dissolve 70 -geometry +528+392 " + vltest::Quote(logo) + " " +
                        vltest::Quote(decoded) + " BMP3:" + vltest::Quote(imOnce))
                .status,
            0);
  ASSERT_EQ(vltest::Run("composite -dissolve 25 -tile " + vltest::Quote(logo) + " " + vltest::Quote(decoded) +
                        " BMP3:" + vltest::Quote(imTiled))
                .status,
            0);
  EXPECT_LE(vltest::PeakChannelDifference(fx.dir().file("once.bmp"), imOnce), 1.001);
  EXPECT_LE(vltest::PeakChannelDifference(fx.dir().file("tiled.bmp"), imTiled), 1.001);
  // The logo is placed, not lost: the pictures differ from the photo.
  EXPECT_GT(vltest::PeakChannelDifference(fx.dir().file("once.bmp"), decoded), 20.0);

  // The saved mask is the logo's alpha channel.
  const auto mask = vltest::Run("convert " + vltest::Quote(fx.dir().file("mask.bmp")) + " -depth 8 gray:-", false);
  const auto alpha = vltest::Run("convert " + vltest::Quote(logo) + " -alpha extract -depth 8 gray:-", false);
  ASSERT_EQ(alpha.output.size(), 96u * 72u);
  EXPECT_TRUE(mask.output == alpha.output);
}

}  // namespace

// The GIF animation example of examples/ runs through velmora-host: gifsicle and ImageMagick read
// the animation it writes, and the second frame it reads back is the one ImageMagick composes.
#include <gtest/gtest.h>

#include "tests/host/host_fixture.h"

namespace {

TEST(InteropHostExamples, GifAnimationOfThreeFramesAndItsSecondFrame) {
  REQUIRE_TOOL("gifsicle");
  REQUIRE_TOOL("identify");
  REQUIRE_TOOL("compare");
  const vltest::ExampleRun fx("10-gif-animation.js", {"sample.bmp"}, "anim.gif frame2.bmp");
  ASSERT_TRUE(fx.Printed({"collected 3 frames of 160 x 120", "frame 2: 160 x 120, 8 bits, delay 50"}));

  const std::string anim = fx.dir().file("anim.gif");
  const std::string info = vltest::Run("gifsicle --info " + vltest::Quote(anim)).output;
  EXPECT_NE(info.find("3 images"), std::string::npos) << info;
  EXPECT_NE(info.find("logical screen 160x120"), std::string::npos) << info;
  EXPECT_NE(info.find("loop forever"), std::string::npos) << info;
  EXPECT_EQ(vltest::Run("identify -format '%T %D|' " + vltest::Quote(anim), false).output, "50 None|50 None|100 None|");

  // ImageMagick's second picture of the animation is the frame the script read back.
  ASSERT_EQ(vltest::Run("convert " + vltest::Quote(anim) + " -coalesce " + vltest::Quote(fx.dir().file("co-%d.png"))).status, 0);
  EXPECT_EQ(vltest::Run("compare -metric AE " + vltest::Quote(fx.dir().file("co-1.png")) + " " +
                        vltest::Quote(fx.dir().file("frame2.bmp")) + " null:")
                .output,
            "0");
}

}  // namespace

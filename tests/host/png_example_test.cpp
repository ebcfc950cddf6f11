// The PNG, PCX and WBMP example of examples/ runs through velmora-host; pngcheck and ImageMagick
// read what it writes.
#include <gtest/gtest.h>

#include "tests/host/host_fixture.h"

namespace {

TEST(InteropHostPngExample, AlphaKeptInPngFlattenedInPcxAndWbmp) {
  REQUIRE_TOOL("pngcheck");
  REQUIRE_TOOL("identify");
  const vltest::ExampleRun fx("07-png-pcx-wbmp.js", {"sample-alpha.png"});
  ASSERT_TRUE(fx.Printed({"read sample-alpha.png: 96 x 72, alpha true, 24 bits per pixel",
                          "disc.png again: 144 x 192, alpha true, 150 dpi, title Sunset disc",
                          "disc.pcx again: 144 x 192, 24 bits, 150 dpi", "disc.wbmp again: 144 x 192, 1 bit"}));

  // With -t, pngcheck also prints the file's text chunks, which is where the title Sunset disc
  // must appear; its colour-type line says RGB+alpha only when the alpha channel was kept.
  const auto check = vltest::Run("pngcheck -t " + vltest::Quote(fx.dir().file("disc.png")));
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_NE(check.output.find("RGB+alpha"), std::string::npos) << check.output;
  EXPECT_NE(check.output.find("Sunset disc"), std::string::npos) << check.output;
  // The %A escape reports whether ImageMagick finds an alpha channel: True for the PNG only, since
  // PCX and WBMP hold the disc flattened, all three at 144 x 192.
  const auto formats = vltest::Run("identify -format '%m %w %h %A\\n' " + vltest::Quote(fx.dir().file("disc.png")) + " " +
                                   vltest::Quote(fx.dir().file("disc.pcx")) + " " + vltest::Quote(fx.dir().file("disc.wbmp")));
  EXPECT_EQ(formats.output, "PNG 144 192 True\nPCX 144 192 False\nWBMP 144 192 False\n");
}

}  // namespace

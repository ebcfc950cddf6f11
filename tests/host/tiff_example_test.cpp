// The TIFF pages example of examples/ runs through velmora-host, and the page it writes shows the
// pixels ImageMagick reads from page 2 of the sample.
#include <gtest/gtest.h>

#include "tests/host/host_fixture.h"

namespace {

TEST(InteropHostExamples, TiffPageTwoOfThree) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("tiffinfo");
  const vltest::ExampleRun fx("05-tiff-pages.js", {"sample-pages.tif"}, "page2.bmp");
  ASSERT_TRUE(fx.Printed({"page 1: 160 x 100, 24 bits, LZW\npage 2: 240 x 120, 1 bits, Group 4\n"
                          "page 3: 120 x 60, 8 bits, none\nwrote page2.bmp: 240 x 120"}));
  const std::string sample = fx.dir().file("sample-pages.tif");
  // tiffinfo prints one "TIFF Directory" line per page, so the count of 3 checks the sample still
  // has three pages.
  const auto pages = vltest::Run("tiffinfo " + vltest::Quote(sample) + " | grep -c 'TIFF Directory'", false);
  EXPECT_EQ(pages.output, "3\n");
  // ImageMagick's "[1]" picks the second page (it counts from zero), and compare's AE metric
  // counts the pixels that differ; it prints that count on standard error, hence 2>&1, so "0"
  // means every pixel matches.
  const auto diff = vltest::Run("compare -metric AE " + vltest::Quote(fx.dir().file("page2.bmp")) + " " +
                                vltest::Quote(sample + "[1]") + " null: 2>&1");
  EXPECT_EQ(diff.output, "0");
}

TEST(InteropHostExamples, TiffGroup4PagesAndDeletion) {
  REQUIRE_TOOL("tiffinfo");
  REQUIRE_TOOL("identify");
  const vltest::ExampleRun fx("06-tiff-group4.js", {"sample.bmp"}, "pages.tif");
  ASSERT_TRUE(fx.Printed({"page 3: TIFF file error - cannot find requested page"}));
  const std::string pages = fx.dir().file("pages.tif");
  const auto info = vltest::Run("tiffinfo -D " + vltest::Quote(pages));
  // "rror" matches both "Error" and "error", so any complaint tiffinfo makes while reading the
  // data fails this.
  EXPECT_EQ(info.output.find("rror"), std::string::npos) << info.output;
  EXPECT_EQ(vltest::Run("tiffinfo " + vltest::Quote(pages) + " | grep -c 'CCITT Group 4'", false).output, "2\n");
  // Two 240x320 pages remain, in line with the failed page 3.
  EXPECT_EQ(vltest::Run("identify -format '%wx%h ' " + vltest::Quote(pages), false).output, "240x320 240x320 ");
}

}  // namespace

// The first samples of examples/ run through velmora-host: the defaults of a new object, and the
// roads an image takes into and out of it.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/host/host_fixture.h"

namespace {

bool Has(const std::string& out, const std::string& line) { return out.find(line + "\n") != std::string::npos; }

TEST(HostExamples, DefaultsOfANewObjectAndACopyOfTheSample) {
  const vltest::ExampleRun fx("01-defaults.js", {"sample.bmp"});
  ASSERT_TRUE(fx.Printed());
  for (const char* line : {"  Width = 0", "  JpegQuality = 90", "  ColorDepth = 24", "  TextSize = 16",
                           "  TransparentColor = FFFFFF", "  HTTPTimeout = 30", "  OverwriteChr = ~",
                           "  ReadImageNumber = 1", "  IgnoreInputFileType = true", "  OriginalImageType = -1",
                           "  KeepXMP = true", "TransparentArray(256) fails: Index out of range",
                           "sample.bmp: 320 x 240 pixels, 24 bits per pixel", "written: 01-sample.bmp"})
    EXPECT_TRUE(Has(fx.out(), line)) << line << "\n" << fx.out();
  // A 24-bit BMP of 320 x 240 written with the same 54-byte header as the sample: the same file.
  EXPECT_EQ(vltest::ReadBytes(fx.dir().file("01-sample.bmp")), vltest::ExampleBytes("sample.bmp"));
}

// The sample holds 320 x 240 pixels of 3 bytes, rows of 960 bytes, after a header of 54 bytes:
// 230,454 bytes. Its Base64 text has 307,272 characters in 4,044 lines of 76, 4,043 line ends
// between them: 315,358 characters.
TEST(HostExamples, RoadsInAndOutOfTheObject) {
  const vltest::ExampleRun fx("03-roads.js", {"sample.bmp"}, "browser", "--out page.bmp");
  ASSERT_TRUE(fx.Printed());
  for (const char* line : {"read sample.bmp: 320 x 240, 230454 bytes, type 0", "written to roads.bmp",
                           "BMPData: 230454 bytes, NewFileSize('bmp') = 230454",
                           "Base64Out: 315358 characters, first line 76", "Base64In of the data URI: 320 x 240",
                           "Base64In of text: Invalid file type."})
    EXPECT_TRUE(Has(fx.out(), line)) << line << "\n" << fx.out();
  EXPECT_EQ(vltest::ReadBytes(fx.dir().file("roads.bmp")), vltest::ExampleBytes("sample.bmp"));
  // The page is the same file written by its type name, which leaves the resolution (the two
  // 32-bit fields at offset 38; 2835 pixels a metre in the sample) at 0.
  std::vector<uint8_t> page = vltest::ExampleBytes("sample.bmp");
  std::fill(page.begin() + 38, page.begin() + 46, 0);
  EXPECT_EQ(vltest::ReadBytes(fx.dir().file("page.bmp")), page);
}

}  // namespace

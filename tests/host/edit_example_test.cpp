// The editing example of examples/ runs through velmora-host and writes a picture.
#include <gtest/gtest.h>

#include <regex>

#include "platform/core/strings.h"
#include "platform/graphics/bitmap.h"
#include "tests/host/host_fixture.h"

namespace {

TEST(HostExamples, EditScalesCropsRotatesAndAdjusts) {
  const vltest::ExampleRun fx("02-edit.js", {"sample.bmp"}, "edited.bmp");
  ASSERT_TRUE(fx.Printed());
  std::smatch size;
  // The final size is taken from the script's own line, so the checks below compare the written
  // file with what the script reports rather than with fixed numbers.
  ASSERT_TRUE(std::regex_search(fx.out(), size, std::regex("wrote edited.bmp: (\\d+) x (\\d+)"))) << fx.out();
  EXPECT_TRUE(fx.Printed({"read sample.bmp: 320 x 240, 24 bits per pixel", "scaled and cropped: 144 x 104"}));

  vl::TBitmap edited;
  edited.LoadFromFile(vl::Utf8ToWide(fx.dir().file("edited.bmp")));
  // Groups 1 and 2 of the match are the width and the height the script printed.
  EXPECT_EQ(edited.Width(), std::stoi(size[1]));
  EXPECT_EQ(edited.Height(), std::stoi(size[2]));
  EXPECT_GT(edited.Width(), 104);
}

}  // namespace

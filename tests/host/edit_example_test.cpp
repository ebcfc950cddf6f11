// The editing example of examples/ runs through velmora-host and writes a picture.
#include <gtest/gtest.h>

#include <regex>

#include "platform/core/strings.h"
#include "platform/graphics/bitmap.h"
#include "tests/host/host_fixture.h"

namespace {

TEST(HostExamples, EditScalesCropsRotatesAndAdjusts) {
  vltest::HostFixture fx;
  ASSERT_EQ(fx.Register().status, 0);
  const std::string script = vltest::ExampleScript("02-edit.js");
  fx.CopyExample("sample.bmp");

  const auto r = fx.Script(script, "", "edited.bmp");
  ASSERT_EQ(r.status, 0) << r.err;
  std::smatch size;
  ASSERT_TRUE(std::regex_search(r.out, size, std::regex("wrote edited.bmp: (\\d+) x (\\d+)"))) << r.out;
  EXPECT_NE(r.out.find("read sample.bmp: 320 x 240, 24 bits per pixel"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("scaled and cropped: 144 x 104"), std::string::npos) << r.out;

  vl::TBitmap edited;
  edited.LoadFromFile(vl::Utf8ToWide(fx.dir().file("edited.bmp")));
  EXPECT_EQ(edited.Width(), std::stoi(size[1]));
  EXPECT_EQ(edited.Height(), std::stoi(size[2]));
  EXPECT_GT(edited.Width(), 104);
}

}  // namespace

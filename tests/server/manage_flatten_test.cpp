// The exports flatten the alpha channel first, and a read starts a new transparency companion.
#include <gtest/gtest.h>

#include <functional>

#include "tests/server/manage_fixture.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace {

using com::Variant;

// The current image 2 x 1, white and blue, with an alpha channel: the white pixel fully
// transparent, the blue one opaque; the background red.
struct Flattening : vltest::ManageFixture {
  void SetUp() override {
    ManageFixture::SetUp();
    TBitmap image(2, 1, pf24bit);
    image.SetPixelColor(1, 0, RGBColor(0, 0, 255));
    m().bmpMemory.Replace(TBitmap(image));
    m().bmpMemory.EditAlpha().SetTransparencyType(ttAlpha);
    m().bmpMemory.EditAlpha().AlphaChannel() = GreyChannel(2, 1, 255);
    m().bmpMemory.EditAlpha().SetAlphaPixel(0, 0, 0);
    m().FBackgroundColour = RGBColor(255, 0, 0);
  }
  bool flattened() {
    return m().bmpMemory.Alpha().TransparencyType() == ttNone &&
           m().bmpMemory->PixelColor(0, 0) == RGBColor(255, 0, 0) && m().bmpMemory->PixelColor(1, 0) == RGBColor(0, 0, 255);
  }
};

TEST_F(Flattening, EveryBmpExportFlattensForGood) {
  vltest::TempDir dir;
  const std::function<void()> exports[] = {
      [&] { EXPECT_EQ(get(u"BMPData").hr, com::S_OK); },
      [&] { EXPECT_EQ(call(u"WriteFile", {Variant::String(W(dir.file("f.bmp")))}).hr, com::S_OK); },
      [&] { EXPECT_EQ(get(u"NewFileSize", {Variant::String(u"bmp")}).hr, com::S_OK); },
  };
  for (const auto& run : exports) {
    SetUp();
    run();
    EXPECT_TRUE(flattened());
  }
  // An export that fails on its type name changes nothing.
  SetUp();
  EXPECT_EQ(call(u"Base64Out", {Variant::String(u"xyz")}).description, u"Image type specified is not a supported format.");
  EXPECT_EQ(m().bmpMemory.Alpha().TransparencyType(), ttAlpha);
}

TEST_F(Flattening, ReadingAnImageResetsTheCompanion) {
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp())}).hr, com::S_OK);
  EXPECT_EQ(m().bmpMemory.Alpha().TransparencyType(), ttNone);
  EXPECT_EQ(m().bmpMemory.Alpha().Width(), 0);
}

}  // namespace
}  // namespace vl::server

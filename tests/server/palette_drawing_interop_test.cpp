// Drawing and text on images of 8 and 4 bits per pixel: the two colours a drawing sets up (pen
// and brush, text and its background) each get a palette entry of their own, and ImageMagick
// finds both in the file written.
#include <gtest/gtest.h>

#include "platform/core/strings.h"
#include "tests/server/image_members_fixture.h"
#include "tests/support/font_fixtures.h"
#include "tests/support/testing.h"

namespace vl::server::testing {
namespace {

using InteropPaletteDrawing = ImageMembers;

// Colours of neither the 16 standard colours nor the halftone palette.
constexpr const char16_t* kFirst = u"C81E28";   // srgb(200,30,40)
constexpr const char16_t* kSecond = u"1E3CC8";  // srgb(30,60,200)

// A white image of ColorDepth depth, made by NewImage.
void NewPaletteImage(ImageMembers& t, int depth, int width, int height) {
  t.Put(u"ColorDepth", Variant::Int32(depth));
  t.Do(u"NewImage", {Variant::Int32(width), Variant::Int32(height), Variant::String(u"FFFFFF")});
}

std::string MagickPixel(const std::string& file, int x, int y) {
  return vltest::Run("identify -format '%[pixel:p{" + std::to_string(x) + "," + std::to_string(y) + "}]' " +
                     vltest::Quote(file))
      .output;
}

TEST_F(InteropPaletteDrawing, PenAndBrushBothShowInAFilledRectangleWithABorder) {
  REQUIRE_TOOL("identify");
  vltest::TempDir dir;
  for (const int depth : {8, 4}) {
    NewPaletteImage(*this, depth, 40, 30);
    Put(u"PenColor", Variant::String(kFirst));
    Put(u"PenThickness", Variant::Int32(1));
    Put(u"BrushColor", Variant::String(kSecond));
    Put(u"BrushStyle", Variant::Int32(fsSolid));
    Do(u"Rectangle", {Variant::Int32(5), Variant::Int32(5), Variant::Int32(35), Variant::Int32(25)});
    EXPECT_EQ(Int(Get(u"ColorDepth")), depth);
    const std::string file = dir.file("shape" + std::to_string(depth) + ".png");
    Do(u"WriteFile", {Variant::String(W(file))});
    EXPECT_EQ(MagickPixel(file, 5, 5), "srgb(200,30,40)") << depth;     // the border's corner
    EXPECT_EQ(MagickPixel(file, 34, 24), "srgb(200,30,40)") << depth;   // the opposite corner
    EXPECT_EQ(MagickPixel(file, 20, 15), "srgb(30,60,200)") << depth;   // inside
    EXPECT_EQ(MagickPixel(file, 2, 2), "srgb(255,255,255)") << depth;   // outside
  }
}

TEST_F(InteropPaletteDrawing, TextAndItsOpaqueBackgroundBothShow) {
  REQUIRE_FONTS();
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  for (const int depth : {8, 4}) {
    NewPaletteImage(*this, depth, 60, 30);
    Put(u"TextFont", Variant::String(u"DejaVu Sans"));
    Put(u"TextSize", Variant::Int32(16));
    Put(u"TextColor", Variant::String(kFirst));
    Put(u"TextBG", Variant::String(kSecond));
    Put(u"TextOpaque", Variant::Bool(true));
    Do(u"Text", {Variant::Int32(2), Variant::Int32(2), Variant::String(u"Hi")});
    const std::string file = dir.file("text" + std::to_string(depth) + ".png");
    Do(u"WriteFile", {Variant::String(W(file))});
    const std::string histogram = vltest::Run("convert " + vltest::Quote(file) + " -format %c histogram:info:-").output;
    EXPECT_NE(histogram.find("#C81E28"), std::string::npos) << depth << "\n" << histogram;
    EXPECT_NE(histogram.find("#1E3CC8"), std::string::npos) << depth << "\n" << histogram;
  }
}

}  // namespace
}  // namespace vl::server::testing

// Text members of Manage, driven through IDispatch. Sizes come from DejaVu Sans Mono: at a text
// size of 16 every character is 10 pixels wide and a line 19 high (see the text layer's tests).
#include <gtest/gtest.h>

#include "platform/core/strings.h"
#include "platform/graphics/bitmap.h"
#include "tests/platform/text/text_testing.h"
#include "tests/server/image_members_fixture.h"
#include "tests/support/font_fixtures.h"

namespace vl::server::testing {
namespace {

struct TextMembers : ImageMembers {
  void SetUp() override {
    ImageMembers::SetUp();
    REQUIRE_FONTS();  // every test draws or measures with the faces of fonts-dejavu-core
    Put(u"TextFont", Variant::String(u"DejaVu Sans Mono"));
    Put(u"TextSize", Variant::Int32(16));
    Put(u"TextBG", Variant::String(u"FFFF00"));
  }
  void Write(int x, int y, const char16_t* text) {
    Do(u"Text", {Variant::Int32(x), Variant::Int32(y), Variant::String(text)});
  }
};

constexpr TColor kYellow = RGBColor(255, 255, 0);

// Lines drawn from the top: the rows the text's cells cover, 19 to a line.
int LinesOfBackground(const TBitmap& b) { return int(vltest::ColourBox(b, kYellow).Height() + 18) / 19; }

TEST_F(TextMembers, TransPercentIsHeldBetweenNoneAndAll) {
  Put(u"TextTransPercent", Variant::Int32(150));
  EXPECT_EQ(Int(Get(u"TextTransPercent")), 100);
  Put(u"TextTransPercent", Variant::Int32(-5));
  EXPECT_EQ(Int(Get(u"TextTransPercent")), 0);
}

TEST_F(TextMembers, WidthAndHeightMeasureWithoutDrawing) {
  Load(TBitmap(50, 50));
  EXPECT_EQ(Int(Get(u"TextWidth", {Variant::String(u"")})), 0);
  EXPECT_EQ(Int(Get(u"TextHeight", {Variant::String(u"")})), 0);
  EXPECT_EQ(Int(Get(u"TextWidth", {Variant::String(u"abc\r\nab")})), 30);
  EXPECT_EQ(Int(Get(u"TextHeight", {Variant::String(u"a\r\nb")})), 38);
  EXPECT_EQ(Int(Get(u"TextHeight", {Variant::String(u"ab\n")})), 19);
  Put(u"TextAngle", Variant::Int32(90));  // no angle is taken into account
  EXPECT_EQ(Int(Get(u"TextWidth", {Variant::String(u"abcd")})), 40);
  EXPECT_EQ(vltest::InkBox(Image()), TRect{});
}

TEST_F(TextMembers, OpaqueTextPaintsItsCellInTheBackgroundColour) {
  Load(TBitmap(80, 40));
  Write(5, 6, u"abc");
  EXPECT_EQ(vltest::InkBox(Image()), Rect(5, 6, 35, 25));
  EXPECT_EQ(Image().PixelColor(5, 6), kYellow);
  Load(TBitmap(80, 40));
  Put(u"TextOpaque", Variant::Bool(false));
  Write(5, 6, u"abc");
  EXPECT_EQ(vltest::CountColour(Image(), kYellow), 0);
  EXPECT_GT(vltest::CountColour(Image(), clBlack), 20);
}

TEST_F(TextMembers, WrappingWithoutAWidthStopsAtTheImagesEdge) {
  // From x 50 on a 120-pixel image, 70 pixels are left: "aaa bbb" fits, "ccc" goes on.
  Load(TBitmap(120, 80));
  Put(u"TextWrap", Variant::Bool(true));
  Write(50, 0, u"aaa bbb ccc");
  EXPECT_EQ(LinesOfBackground(Image()), 2);
  // A height of 0 draws every line, unclipped below y; a height clips.
  Load(TBitmap(120, 80));
  Put(u"TextRectX", Variant::Int32(30));
  Write(0, 0, u"aaa bbb ccc");
  EXPECT_EQ(LinesOfBackground(Image()), 3);
  EXPECT_EQ(vltest::InkBox(Image()).Bottom, 57);
  Load(TBitmap(120, 80));
  Put(u"TextRectY", Variant::Int32(25));
  Write(0, 0, u"aaa bbb ccc");
  EXPECT_EQ(vltest::InkBox(Image()).Bottom, 25);
}

TEST_F(TextMembers, WrappingWinsOverBlurring) {
  Load(TBitmap(120, 80, pf8bit));
  Put(u"TextWrap", Variant::Bool(true));
  Put(u"TextRectX", Variant::Int32(30));
  Put(u"BlurText", Variant::Bool(true));
  Write(0, 0, u"aaa bbb");
  EXPECT_EQ(LinesOfBackground(Image()), 2);
  EXPECT_EQ(Int(Get(u"ColorDepth")), 8);  // not smoothed, so still 8-bit
}

TEST_F(TextMembers, BlurredTextIsSmoothedAt24Bits) {
  Load(TBitmap(120, 40, pf8bit));
  Put(u"BlurText", Variant::Bool(true));
  Put(u"TextOpaque", Variant::Bool(false));
  Write(5, 5, u"Smooth");
  EXPECT_EQ(Int(Get(u"ColorDepth")), 24);
  int blended = 0;
  for (TColor c : vltest::Colours(Image())) blended += c != clBlack && c != clWhite;
  EXPECT_GT(blended, 20);
}

TEST_F(TextMembers, JustificationOutOfRangeActsAsLeft) {
  Load(TBitmap(100, 60));
  Put(u"TextJustify", Variant::Int32(7));
  EXPECT_EQ(Int(Get(u"TextJustify")), 7);
  Write(10, 0, u"abcdef\r\nab");
  TBitmap left(100, 60);
  Load(left);
  Put(u"TextJustify", Variant::Int32(jtLeft));
  Write(10, 0, u"abcdef\r\nab");
  const std::vector<TColor> expected = vltest::Colours(Image());
  Load(TBitmap(100, 60));
  Put(u"TextJustify", Variant::Int32(7));
  Write(10, 0, u"abcdef\r\nab");
  EXPECT_EQ(vltest::Colours(Image()), expected);
  Put(u"TextJustify", Variant::Int32(jtRight));
  Load(TBitmap(100, 60));
  Write(10, 0, u"abcdef\r\nab");
  EXPECT_NE(vltest::Colours(Image()), expected);
}

TEST_F(TextMembers, AngleOfNinetyTurnsTheLinesUpward) {
  Load(TBitmap(100, 100));
  Put(u"TextAngle", Variant::Int32(90));
  Write(20, 80, u"abcd\r\nabcd");
  // Each line 40 long reading upward from y 80, the second one line height to the right.
  EXPECT_EQ(vltest::InkBox(Image()), Rect(20, 40, 58, 80));
}

TEST_F(TextMembers, ArcTextHasLimitsAndNoBackground) {
  Load(TBitmap(100, 100));
  Do(u"ArcText", {Variant::Int32(50), Variant::Int32(50), Variant::Int32(0), Variant::Int32(90), Variant::String(u"abc"),
                  Variant::Bool(false), Variant::Bool(true)});
  Do(u"ArcText", {Variant::Int32(50), Variant::Int32(50), Variant::Int32(30), Variant::Int32(90), Variant::String(u""),
                  Variant::Bool(false), Variant::Bool(true)});
  // A text size of 17 makes a line 20 high (ascent 16, descent 4): inside a radius of 20 there
  // is no room.
  Put(u"TextSize", Variant::Int32(17));
  EXPECT_EQ(Int(Get(u"TextHeight", {Variant::String(u"abc")})), 20);
  Do(u"ArcText", {Variant::Int32(50), Variant::Int32(50), Variant::Int32(20), Variant::Int32(90), Variant::String(u"abc"),
                  Variant::Bool(true), Variant::Bool(true)});
  EXPECT_EQ(vltest::InkBox(Image()), TRect{});
  // With room, the glyphs are drawn, on a clear background even though TextOpaque is set.
  Do(u"ArcText", {Variant::Int32(50), Variant::Int32(50), Variant::Int32(30), Variant::Int32(135),
                  Variant::String(u"abcdef"), Variant::Bool(false), Variant::Bool(true)});
  EXPECT_GT(vltest::CountColour(Image(), clBlack), 30);
  EXPECT_EQ(vltest::CountColour(Image(), kYellow), 0);
  // Clockwise from 135 degrees the text runs over the top, from the upper left to the right.
  const TRect ink = vltest::InkBox(Image());
  EXPECT_LT(ink.Top, 25);
  EXPECT_LT(ink.Left, 30);
  EXPECT_GT(ink.Right, 60);
}

}  // namespace
}  // namespace vl::server::testing

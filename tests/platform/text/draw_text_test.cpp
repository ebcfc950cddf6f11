// Formatted text: line ends, word breaks, alignment and clipping. Widths come from DejaVu Sans
// Mono, every character 10 pixels at an em of 16 (1233 units of 2048, rounded), lines 19 high.
#include <gtest/gtest.h>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/text/text_out.h"
#include "tests/platform/text/text_testing.h"
#include "tests/support/font_fixtures.h"
#include "tests/support/reference_pictures.h"

using namespace vl;

namespace {

constexpr TColor kBox = RGBColor(255, 255, 160);

TBitmap MonoCanvas(int width, int height) {
  TBitmap b(width, height);
  b.Canvas().Font().Record.Height = -16;
  b.Canvas().Font().Record.SetFaceName(u"DejaVu Sans Mono");
  b.Canvas().Brush().Color = kBox;  // every line's cell shows
  return b;
}

// The cells of the lines drawn: one rectangle per run of rows that hold the box colour.
std::vector<TRect> Cells(const TBitmap& b) {
  std::vector<TRect> cells;
  for (int y = 0; y < b.Height(); ++y) {
    int left = -1, right = -1;
    for (int x = 0; x < b.Width(); ++x)
      if (b.PixelColor(x, y) != clWhite) {
        if (left < 0) left = x;
        right = x + 1;
      }
    if (left < 0) continue;
    if (!cells.empty() && cells.back().Bottom == y && cells.back().Left == left && cells.back().Right == right)
      cells.back().Bottom = y + 1;
    else
      cells.push_back(Rect(left, y, right, y + 1));
  }
  return cells;
}

}  // namespace

// Every test draws with the faces of fonts-dejavu-core, and says so when one is missing.
using FormattedText = vltest::DejaVuTest;

TEST_F(FormattedText, LineEndsStartNewLines) {
  TBitmap b = MonoCanvas(100, 100);
  const int32_t height = DrawText(b.Canvas(), u"ab\r\ncde\nf\rgh", Rect(0, 0, 100, 100), 0);
  EXPECT_EQ(height, 4 * 19);
  EXPECT_EQ(Cells(b), (std::vector<TRect>{Rect(0, 0, 20, 19), Rect(0, 19, 30, 38), Rect(0, 38, 10, 57),
                                          Rect(0, 57, 20, 76)}));
}

TEST_F(FormattedText, WordBreaksFitTheWidthAndDropTheBreakingSpaces) {
  // 75 pixels hold seven characters: "one two" fits, "three" goes on.
  TBitmap b = MonoCanvas(100, 100);
  const int32_t height = DrawText(b.Canvas(), u"one two three   fourteenchars", Rect(0, 0, 75, 100), kDtWordBreak);
  EXPECT_EQ(height, 3 * 19);
  // The word wider than the rectangle keeps its own line and is clipped at the right edge.
  EXPECT_EQ(Cells(b), (std::vector<TRect>{Rect(0, 0, 70, 19), Rect(0, 19, 50, 38), Rect(0, 38, 75, 57)}));
}

TEST_F(FormattedText, CentredAndRightLinesAndNoClip) {
  TBitmap centred = MonoCanvas(100, 60);
  DrawText(centred.Canvas(), u"abc\nabcdef", Rect(10, 0, 90, 60), kDtCentre);
  // (80 - 30) / 2 = 25 and (80 - 60) / 2 = 10 from the left edge at 10.
  EXPECT_EQ(Cells(centred), (std::vector<TRect>{Rect(35, 0, 65, 19), Rect(20, 19, 80, 38)}));
  TBitmap right = MonoCanvas(100, 60);
  DrawText(right.Canvas(), u"abc", Rect(10, 0, 90, 60), kDtRight);
  EXPECT_EQ(Cells(right), (std::vector<TRect>{Rect(60, 0, 90, 19)}));
  // Without clipping the lines leave the rectangle; with it they stop at its edges.
  TBitmap clipped = MonoCanvas(100, 60);
  DrawText(clipped.Canvas(), u"abcdef\nabcdef", Rect(0, 0, 35, 25), 0);
  EXPECT_EQ(vltest::InkBox(clipped), Rect(0, 0, 35, 25));
  TBitmap free = MonoCanvas(100, 60);
  DrawText(free.Canvas(), u"abcdef\nabcdef", Rect(0, 0, 35, 25), kDtNoClip);
  EXPECT_EQ(vltest::InkBox(free), Rect(0, 0, 60, 38));
}

TEST_F(FormattedText, TheReachHoldsEveryPixelTheTextDrawsAndNoMoreThanTheClip) {
  // Wrapped, centred or right-aligned, with the lines leaving the rectangle or clipped to it.
  const uint32_t formats[] = {kDtWordBreak | kDtNoClip, kDtWordBreak | kDtCentre | kDtNoClip, kDtRight | kDtNoClip,
                              kDtWordBreak, kDtWordBreak | kDtRight};
  const TRect rect = Rect(60, 40, 130, 80);
  for (const uint32_t format : formats) {
    TBitmap b = MonoCanvas(300, 300);
    // A slanted serif face, whose j and f reach out of their cells.
    b.Canvas().Font().Record.SetFaceName(u"DejaVu Serif");
    b.Canvas().Font().Record.Italic = true;
    b.Canvas().Brush().Style = bsClear;
    const std::u16string_view text = u"jwrapped lines of f\r\nand a wordwiderthanthebox f";
    const TRect reach = DrawTextReach(b.Canvas(), text, rect, format);
    DrawText(b.Canvas(), text, rect, format);
    const TRect ink = vltest::InkBox(b);
    ASSERT_FALSE(ink.IsEmpty()) << format;
    EXPECT_EQ(IntersectRect(ink, reach), ink) << format;
    if (!(format & kDtNoClip)) {
      EXPECT_EQ(IntersectRect(reach, rect), reach) << format;
    }
  }
  TBitmap b = MonoCanvas(50, 50);
  EXPECT_TRUE(DrawTextReach(b.Canvas(), u"", Rect(0, 0, 50, 50), kDtWordBreak).IsEmpty());
}

TEST_F(FormattedText, AmpersandsAreDrawnAsTheyStand) {
  TBitmap withAmpersand = MonoCanvas(100, 30);
  DrawText(withAmpersand.Canvas(), u"a&b", Rect(0, 0, 100, 30), kDtWordBreak);
  EXPECT_EQ(Cells(withAmpersand), (std::vector<TRect>{Rect(0, 0, 30, 19)}));
}

TEST_F(FormattedText, LooksAsReviewed) {
  TBitmap b(120, 80);
  TCanvas& c = b.Canvas();
  c.Font().Record.Height = -11;
  c.Font().Record.SetFaceName(u"DejaVu Serif");
  c.Brush().Style = bsClear;
  c.Pen().Color = RGBColor(0, 0, 255);
  c.Rectangle(9, 9, 111, 71);
  DrawText(c, u"Words wrapped & centred in a box, clipped at its foot.\r\nA second paragraph.", Rect(10, 10, 110, 70),
           kDtWordBreak | kDtCentre);
  EXPECT_TRUE(vltest::MatchesReference(b, "text/wrapped.bmp"));
}

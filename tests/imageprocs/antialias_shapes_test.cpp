// Smoothed shapes: where they may change the image, what they leave, and the merge through the
// mask.
#include "imageprocs/antialias_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "platform/core/exceptions.h"
#include "platform/graphics/paint.h"
#include "tests/platform/text/text_testing.h"

using namespace vl;

namespace {

constexpr TColor kShapeRed = RGBColor(255, 0, 0);

// A bitmap of distinct colours, so that any change shows.
TBitmap ShapeGround(int width, int height, TPixelFormat pf = pf24bit) {
  TBitmap b(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b.SetPixelColor(x, y, RGBColor(uint8_t(x * 5), uint8_t(y * 5), 200));
  b.SetPixelFormat(pf);
  return b;
}

// The smallest rectangle of pixels that differ between two bitmaps of one size.
TRect ChangedBox(const TBitmap& a, const TBitmap& b) {
  TRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.PixelColor(x, y) != b.PixelColor(x, y)) {
        r.Left = std::min(r.Left, x), r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x + 1), r.Bottom = std::max(r.Bottom, y + 1);
      }
  return r.Right < r.Left ? TRect{} : r;
}

// Something changed, and nothing outside the box.
::testing::AssertionResult ChangedWithin(const TRect& changed, const TRect& box) {
  if (changed.IsEmpty()) return ::testing::AssertionFailure() << "nothing changed";
  if (changed.Left < box.Left || changed.Top < box.Top || changed.Right > box.Right || changed.Bottom > box.Bottom)
    return ::testing::AssertionFailure() << "changed (" << changed.Left << ", " << changed.Top << ")-(" << changed.Right
                                         << ", " << changed.Bottom << ")";
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(SmoothShapes, ChangesStayInsideTheBoxWidenedByThePen) {
  // A rectangle of pen width 3 from (10, 10) to (20, 20): its box runs from (7, 7) to (23, 23).
  TBitmap b = ShapeGround(40, 40);
  const TBitmap before(b);
  b.Canvas().Pen().Width = 3;
  b.Canvas().Brush().Color = kShapeRed;
  AntialiasRectangle(10, 10, 20, 20, b, 1);
  EXPECT_TRUE(ChangedWithin(ChangedBox(before, b), Rect(7, 7, 23, 23)));
  EXPECT_EQ(b.PixelColor(15, 15), kShapeRed);
}

TEST(SmoothShapes, EveryKindDrawsInsideItsBox) {
  const std::function<void(TBitmap&)> kinds[] = {
      [](TBitmap& b) { AntialiasArc(10, 12, 30, 28, 30, 20, 10, 20, b, 1); },
      [](TBitmap& b) { AntialiasChord(10, 12, 30, 28, 30, 20, 10, 20, b, 2); },
      [](TBitmap& b) { AntialiasEllipse(10, 12, 30, 28, b, 3); },
      [](TBitmap& b) { AntialiasPie(10, 12, 30, 28, 30, 20, 10, 20, b, 4); },
      [](TBitmap& b) { AntialiasRoundRect(10, 12, 30, 28, 8, 8, b, 5); },
      [](TBitmap& b) { AntialiasLine(10, 12, 30, 28, b, 6); },
      [](TBitmap& b) { AntialiasShape(10, 12, 30, 28, 0, 0, 0, 0, b, akRectangle, 0); },
  };
  for (const auto& draw : kinds) {
    TBitmap b = ShapeGround(40, 40);
    const TBitmap before(b);
    b.Canvas().Pen().Width = 2;
    b.Canvas().Brush().Color = kShapeRed;
    draw(b);
    EXPECT_TRUE(ChangedWithin(ChangedBox(before, b), Rect(8, 10, 32, 30)));
  }
}

TEST(SmoothShapes, ALineBlendsItsEdges) {
  TBitmap b(40, 40);
  AntialiasLine(2, 5, 37, 30, b, 1);
  int partial = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const TColor p = b.PixelColor(x, y);
      partial += p != clBlack && p != clWhite;
    }
  EXPECT_GT(partial, 30);
}

TEST(SmoothShapes, ARecordOfThePaintingOpensWhereTheShapeCoversWhateverItsColour) {
  // White on white: no colour changes; the record takes the mask's coverage all the same.
  for (const bool graded : {true, false}) {
    SCOPED_TRACE(graded);
    TBitmap b(40, 40);
    TBitmap channel(40, 40, pf8bit);
    std::memset(channel.Bits(), 0, channel.Stride() * 40);
    const TPaintRecord record{&channel, graded};
    b.Canvas().Pen().Color = clWhite;
    b.Canvas().Brush().Color = clWhite;
    b.Canvas().SetPaintRecord(&record);
    AntialiasEllipse(8, 8, 32, 32, b, 1);
    b.Canvas().SetPaintRecord(nullptr);
    EXPECT_EQ(channel.ScanLine(20)[20], 255);
    EXPECT_EQ(channel.ScanLine(2)[2], 0);
    EXPECT_EQ(channel.ScanLine(20)[37], 0);
    int partial = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) partial += channel.ScanLine(y)[x] != 0 && channel.ScanLine(y)[x] != 255;
    // The curved edge covers pixels in part; without grades each counts from half its cover.
    if (graded)
      EXPECT_GT(partial, 20);
    else
      EXPECT_EQ(partial, 0);
  }
}

TEST(SmoothShapes, AClearBrushKeepsTheInsideOfAnEllipse) {
  TBitmap b = ShapeGround(60, 60);
  const TBitmap before(b);
  b.Canvas().Brush().Style = bsClear;
  AntialiasEllipse(5, 5, 55, 55, b, 1);
  for (int y = 20; y < 40; ++y)
    for (int x = 20; x < 40; ++x) ASSERT_EQ(b.PixelColor(x, y), before.PixelColor(x, y)) << x << "," << y;
  EXPECT_NE(b.PixelColor(5, 30), before.PixelColor(5, 30));
}

TEST(SmoothShapes, EveryFilterLeavesTheInsideOfAHollowShapeAndFillsASolidOneExactly) {
  // The shrunk mask stays pure white away from the shape and the shrunk drawing keeps the
  // brush's colour inside it, whatever the kernel ("Lanczos3" used to give 253 for white, and
  // so changed every pixel of the box). 7 lies past the table and shrinks as 0 does.
  for (uint8_t filter = 0; filter <= 7; ++filter) {
    SCOPED_TRACE(testing::Message() << "filter " << int(filter));
    TBitmap hollow = ShapeGround(60, 60);
    const TBitmap before(hollow);
    hollow.Canvas().Brush().Style = bsClear;
    AntialiasEllipse(5, 5, 55, 55, hollow, filter);
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) {
        const double dx = x - 29.5, dy = y - 29.5, r = std::sqrt(dx * dx + dy * dy);
        // More than four pixels from the outline (radius 25): untouched.
        if (std::abs(r - 25) > 4) {
          ASSERT_EQ(hollow.PixelColor(x, y), before.PixelColor(x, y)) << x << "," << y;
        }
      }
    TBitmap solid = ShapeGround(60, 60);
    solid.Canvas().Brush().Color = kShapeRed;
    solid.Canvas().Pen().Color = kShapeRed;
    AntialiasRectangle(10, 10, 50, 50, solid, filter);
    for (int y = 14; y < 46; ++y)
      for (int x = 14; x < 46; ++x) ASSERT_EQ(solid.PixelColor(x, y), kShapeRed) << x << "," << y;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 5; ++x) ASSERT_EQ(solid.PixelColor(x, y), before.PixelColor(x, y)) << x << "," << y;
  }
}

TEST(SmoothShapes, OnlyPixelsOnTheImageChange) {
  TBitmap b = ShapeGround(30, 30);
  const TBitmap before(b);
  b.Canvas().Brush().Color = kShapeRed;
  AntialiasEllipse(-20, -20, 20, 20, b, 5);
  EXPECT_NEAR(GetRValue(b.PixelColor(0, 0)), 255, 4);  // Lanczos3 rings a little
  EXPECT_NEAR(GetGValue(b.PixelColor(0, 0)), 0, 4);
  EXPECT_LE(ChangedBox(before, b).Right, 22);
  // Far off the image, or a shape from coordinates near the limits: nothing changes, nothing fails.
  TBitmap far = ShapeGround(30, 30);
  AntialiasEllipse(1000000, 1000000, 1000050, 1000050, far, 1);
  AntialiasLine(INT32_MIN, INT32_MIN, INT32_MIN + 5, INT32_MIN + 5, far, 1);
  EXPECT_TRUE(ChangedBox(before, far).IsEmpty());
}

TEST(SmoothShapes, PolygonBoxIsItsPointsWidenedByThePen) {
  // The points (500, 500), (600, 520), (550, 610) with pen width 4: the box (496, 496)-(604, 614).
  TBitmap b = ShapeGround(700, 700);
  const TBitmap before(b);
  b.Canvas().Pen().Width = 4;
  b.Canvas().Brush().Color = kShapeRed;
  const TPoint points[] = {{500, 500}, {600, 520}, {550, 610}};
  AntialiasPolygon(points, b, 1);
  EXPECT_TRUE(ChangedWithin(ChangedBox(before, b), Rect(496, 496, 604, 614)));
  EXPECT_EQ(b.PixelColor(550, 540), kShapeRed);
}

TEST(SmoothShapes, EmptyPointListsAndBadCurveCountsOnlyTurnTheImageTo24Bits) {
  TBitmap b = ShapeGround(20, 20, pf8bit);
  TBitmap expected(b);
  expected.SetPixelFormat(pf24bit);
  AntialiasPolygon({}, b, 1);
  EXPECT_EQ(b.PixelFormat(), pf24bit);
  EXPECT_TRUE(ChangedBox(expected, b).IsEmpty());
  const TPoint five[] = {{1, 1}, {5, 15}, {10, 1}, {15, 15}, {19, 2}};
  AntialiasPolyBezier(five, b, 1);
  EXPECT_TRUE(ChangedBox(expected, b).IsEmpty());
  const TPoint four[] = {{1, 1}, {5, 15}, {10, 1}, {15, 15}};
  AntialiasPolyBezier(four, b, 1);
  EXPECT_FALSE(ChangedBox(expected, b).IsEmpty());
}

TEST(SmoothShapes, ShapesOfAnySizeTheImageHoldsAreDrawn) {
  // A rectangle round a 4100 x 4100 image: its box, doubled, holds 67 million pixels, which the
  // drawing never holds at once (it works a band of rows at a time).
  TBitmap b(4100, 4100, pf1bit);
  b.Canvas().Pen().Width = 3;
  b.Canvas().Brush().Style = bsClear;
  AntialiasRectangle(10, 10, 4090, 4090, b, 1);
  EXPECT_EQ(b.PixelFormat(), pf24bit);
  for (const auto& [x, y] : {std::pair{10, 2000}, std::pair{2000, 10}, std::pair{4089, 3000}, std::pair{3000, 4089}})
    EXPECT_EQ(b.PixelColor(x, y), clBlack) << x << "," << y;
  for (const auto& [x, y] : {std::pair{2000, 2000}, std::pair{5, 5}, std::pair{4095, 4095}, std::pair{20, 2000}})
    EXPECT_EQ(b.PixelColor(x, y), clWhite) << x << "," << y;
}

TEST(SmoothShapes, MergeThroughMaskTakesTheDrawnPixelWhereverTheMaskIsNotWhite) {
  TBitmap image(4, 3), background(3, 2), drawn(3, 2), mask(3, 2);
  background.Canvas().FillRect(Rect(0, 0, 3, 2), RGBColor(1, 2, 3));
  drawn.Canvas().FillRect(Rect(0, 0, 3, 2), RGBColor(9, 8, 7));
  mask.SetPixelColor(1, 0, RGBColor(255, 255, 254));  // not quite white: drawn
  mask.SetPixelColor(2, 1, clBlack);
  MergeThroughMask(image, background, drawn, mask, TPoint{2, 1});
  // Box pixel (c, r) lands on (2 + c, 1 + r); column 2 falls off the image.
  EXPECT_EQ(image.PixelColor(2, 1), RGBColor(1, 2, 3));
  EXPECT_EQ(image.PixelColor(3, 1), RGBColor(9, 8, 7));
  EXPECT_EQ(image.PixelColor(2, 2), RGBColor(1, 2, 3));
  EXPECT_EQ(image.PixelColor(3, 2), RGBColor(1, 2, 3));
  EXPECT_EQ(image.PixelColor(1, 1), clWhite);
}

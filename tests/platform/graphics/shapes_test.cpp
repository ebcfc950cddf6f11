// Lines and shapes of the canvas, pixel by pixel against the device-context rules worked out by
// hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "tests/platform/graphics/graphics_testing.h"

using namespace vl;

namespace {

constexpr TColor kRed = RGBColor(255, 0, 0);
constexpr TColor kBlue = RGBColor(0, 0, 255);

std::vector<TPoint> PixelsOf(const TBitmap& b, TColor colour) {
  std::vector<TPoint> out;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.PixelColor(x, y) == colour) out.push_back({x, y});
  return out;
}

}  // namespace

TEST(CanvasLines, LeaveOutTheEndPointInEveryDirection) {
  const struct {
    TPoint from, to;
    std::vector<TPoint> pixels;
  } cases[] = {
      {{1, 1}, {5, 1}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {{5, 1}, {1, 1}, {{2, 1}, {3, 1}, {4, 1}, {5, 1}}},
      {{2, 0}, {2, 3}, {{2, 0}, {2, 1}, {2, 2}}},
      {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
      {{3, 0}, {0, 3}, {{3, 0}, {2, 1}, {1, 2}}},
      // Four across, two down: the row changes half way, rounding the halves away from the start.
      {{0, 0}, {4, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
      {{1, 1}, {1, 1}, {}},
  };
  for (const auto& c : cases) {
    TBitmap b(7, 5);
    b.Canvas().MoveTo(c.from.X, c.from.Y);
    b.Canvas().LineTo(c.to.X, c.to.Y);
    std::vector<TPoint> got = PixelsOf(b, clBlack);
    std::vector<TPoint> want = c.pixels;
    auto order = [](const TPoint& a, const TPoint& p) { return a.Y != p.Y ? a.Y < p.Y : a.X < p.X; };
    std::sort(want.begin(), want.end(), order);
    EXPECT_EQ(got, want) << c.from.X << "," << c.from.Y << " -> " << c.to.X << "," << c.to.Y;
    EXPECT_EQ(b.Canvas().PenPos(), c.to);
  }
}

TEST(CanvasLines, LinesFromFarOutsideDrawOnlyTheirPartOnTheBitmap) {
  TBitmap b(6, 6);
  b.Canvas().MoveTo(INT32_MIN, INT32_MIN);
  b.Canvas().LineTo(INT32_MAX, INT32_MAX);
  // The diagonal through the origin, slope 1 to within a pixel's rounding.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(b.PixelColor(i, i), clBlack) << i;
  EXPECT_EQ(PixelsOf(b, clBlack).size(), 6u);
}

TEST(CanvasLines, BrokenStylesRunTheirPatternAcrossTheFigure) {
  // One row of 60 pixels: dash 18 on 6 off, dot 3 on 3 off, dash-dot 9 6 3 6, dash-dot-dot 9 3 3 3 3 3.
  const struct {
    TPenStyle style;
    const char* row;
  } cases[] = {
      {psSolid, "############################################################"},
      {psDash, "##################......##################......############"},
      {psDot, "###...###...###...###...###...###...###...###...###...###..."},
      {psDashDot, "#########......###......#########......###......#########..."},
      {psDashDotDot, "#########...###...###...#########...###...###...#########..."},
      {psClear, "............................................................"},
  };
  for (const auto& c : cases) {
    TBitmap b(60, 1);
    TCanvas& canvas = b.Canvas();
    canvas.Pen().Style = c.style;
    canvas.Brush().Style = bsClear;
    // Two lines of one figure: the pattern goes on where the first stopped.
    const TPoint pts[] = {{0, 0}, {25, 0}, {60, 0}};
    canvas.Polyline(pts);
    EXPECT_EQ(vltest::ColourRows(b), std::string(c.row) + "\n") << int(c.style);
  }
}

TEST(CanvasLines, GapsTakeTheBrushColourBehindASolidBrush) {
  TBitmap b(12, 1);
  b.Canvas().Pen().Style = psDot;
  b.Canvas().Brush().Color = kRed;
  b.Canvas().MoveTo(0, 0);
  b.Canvas().LineTo(12, 0);
  EXPECT_EQ(vltest::ColourRows(b), "###rrr###rrr\n");
}

TEST(CanvasLines, WidePensAreCentredAndAlwaysSolid) {
  // Width 3: rows 4 to 6 and round ends one pixel beyond; width 2: rows 4 and 5.
  TBitmap b(12, 10);
  b.Canvas().Pen().Width = 3;
  b.Canvas().Pen().Style = psDash;
  b.Canvas().MoveTo(3, 5);
  b.Canvas().LineTo(8, 5);
  EXPECT_EQ(vltest::ColourRows(b),
            "............\n"
            "............\n"
            "............\n"
            "............\n"
            "..########..\n"
            "..########..\n"
            "..########..\n"
            "............\n"
            "............\n"
            "............\n");
  TBitmap even(12, 10);
  even.Canvas().Pen().Width = 2;
  even.Canvas().MoveTo(3, 5);
  even.Canvas().LineTo(8, 5);
  EXPECT_EQ(vltest::ColourRows(even),
            "............\n"
            "............\n"
            "............\n"
            "............\n"
            "...#####....\n"
            "..#######...\n"
            "............\n"
            "............\n"
            "............\n"
            "............\n");
}

TEST(CanvasShapes, RectangleOutlinesAndFillsItsHalfOpenBox) {
  TBitmap b(8, 6);
  TCanvas& c = b.Canvas();
  c.Brush().Color = kRed;
  c.Rectangle(6, 5, 1, 1);  // corners in either order
  EXPECT_EQ(vltest::ColourRows(b),
            "........\n"
            ".#####..\n"
            ".#rrr#..\n"
            ".#rrr#..\n"
            ".#####..\n"
            "........\n");
  TBitmap clearPen(8, 6);
  clearPen.Canvas().Pen().Style = psClear;
  clearPen.Canvas().Brush().Color = kBlue;
  clearPen.Canvas().Rectangle(1, 1, 3, 2);
  EXPECT_EQ(PixelsOf(clearPen, kBlue), (std::vector<TPoint>{{1, 1}, {2, 1}}));
  TBitmap empty(8, 6);
  empty.Canvas().Rectangle(2, 2, 2, 5);
  EXPECT_TRUE(PixelsOf(empty, clBlack).empty());
}

TEST(CanvasShapes, HatchesDrawTheirLinesOverTheOldPixels) {
  // Each style's pixels in a 16 x 16 fill, as the brush style comments describe them.
  const struct {
    TBrushStyle style;
    bool (*on)(int x, int y);
  } cases[] = {
      {bsHorizontal, [](int, int y) { return y % 8 == 3; }},
      {bsVertical, [](int x, int) { return x % 8 == 4; }},
      {bsFDiagonal, [](int x, int y) { return x % 8 == y % 8; }},  // falling to the right
      {bsBDiagonal, [](int x, int y) { return x % 8 == 7 - y % 8; }},  // rising to the right
      {bsCross, [](int x, int y) { return x % 8 == 4 || y % 8 == 3; }},
      {bsDiagCross, [](int x, int y) { return x % 8 == y % 8 || x % 8 == 7 - y % 8; }},
  };
  for (const auto& c : cases) {
    TBitmap b(16, 16);
    b.Canvas().FillRect(Rect(0, 0, 16, 16), kBlue);
    b.Canvas().Pen().Style = psClear;
    b.Canvas().Brush().Style = c.style;
    b.Canvas().Brush().Color = kRed;
    b.Canvas().Rectangle(0, 0, 16, 16);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        ASSERT_EQ(b.PixelColor(x, y), c.on(x, y) ? kRed : kBlue) << int(c.style) << " at " << x << "," << y;
  }
}

TEST(CanvasShapes, PatternBrushTilesFromTheOrigin) {
  auto pattern = std::make_shared<TBitmap>(2, 2);
  pattern->SetPixelColor(0, 0, kRed);
  pattern->SetPixelColor(1, 1, kBlue);
  TBitmap b(5, 3);
  b.Canvas().Brush().Pattern = pattern;
  b.Canvas().Brush().Style = bsClear;  // a pattern fills whatever the style says
  b.Canvas().Pen().Style = psClear;
  b.Canvas().Rectangle(1, 0, 5, 3);
  EXPECT_EQ(vltest::ColourRows(b),
            "..r.r\n"
            ".b.b.\n"
            "..r.r\n");
}

TEST(CanvasShapes, EllipseOfAnOddBoxIsACircleThroughTheEdgeCentres) {
  // The box (40, 40)-(61, 61): centre (50, 50), the outermost pixels 10 from it.
  TBitmap b(70, 70);
  b.Canvas().Brush().Style = bsClear;
  b.Canvas().Ellipse(40, 40, 61, 61);
  for (const TPoint p : {TPoint{40, 50}, TPoint{60, 50}, TPoint{50, 40}, TPoint{50, 60}})
    EXPECT_EQ(b.PixelColor(p.X, p.Y), clBlack) << p.X << "," << p.Y;
  for (const TPoint p : {TPoint{39, 50}, TPoint{61, 50}, TPoint{50, 61}, TPoint{40, 40}, TPoint{50, 50}})
    EXPECT_EQ(b.PixelColor(p.X, p.Y), clWhite) << p.X << "," << p.Y;
  // Symmetric in both axes, and every outline pixel is about 10 from the centre.
  for (const TPoint& p : PixelsOf(b, clBlack)) {
    EXPECT_EQ(b.PixelColor(100 - p.X, p.Y), clBlack);
    EXPECT_EQ(b.PixelColor(p.X, 100 - p.Y), clBlack);
    const double r = std::hypot(p.X - 50, p.Y - 50);
    EXPECT_GT(r, 9.0);
    EXPECT_LE(r, 10.5);
  }
}

TEST(CanvasShapes, ArcRunsCounterClockwiseBetweenTheRadials) {
  // The circle of centre (10, 10) and radius 10, from the right radial to the left one.
  TBitmap b(21, 21);
  b.Canvas().Arc(0, 0, 21, 21, 20, 10, 0, 10);
  const std::vector<TPoint> pixels = PixelsOf(b, clBlack);
  ASSERT_FALSE(pixels.empty());
  for (const TPoint& p : pixels) EXPECT_LE(p.Y, 10) << p.X << "," << p.Y;
  EXPECT_EQ(b.PixelColor(10, 0), clBlack);
  EXPECT_EQ(b.PixelColor(0, 10), clBlack);
  EXPECT_EQ(b.PixelColor(20, 10), clBlack);
  // The other way round gives the lower half.
  TBitmap lower(21, 21);
  lower.Canvas().Arc(0, 0, 21, 21, 0, 10, 20, 10);
  for (const TPoint& p : PixelsOf(lower, clBlack)) EXPECT_GE(p.Y, 10);
  EXPECT_EQ(lower.PixelColor(10, 20), clBlack);
}

TEST(CanvasShapes, PieAndChordFillTheirPartOfTheEllipse) {
  // A quarter pie from the top radial to the left one: the top-left quarter.
  TBitmap pie(21, 21);
  pie.Canvas().Pen().Style = psClear;
  pie.Canvas().Brush().Color = kRed;
  pie.Canvas().Pie(0, 0, 21, 21, 10, 0, 0, 10);
  for (const TPoint& p : PixelsOf(pie, kRed)) {
    EXPECT_LE(p.X, 10);
    EXPECT_LE(p.Y, 10);
  }
  EXPECT_EQ(pie.PixelColor(5, 5), kRed);
  EXPECT_EQ(pie.PixelColor(10, 10), kRed);
  EXPECT_EQ(pie.PixelColor(15, 5), clWhite);
  // The chord of the same radials leaves out the corner triangle toward the centre.
  TBitmap chord(21, 21);
  chord.Canvas().Pen().Style = psClear;
  chord.Canvas().Brush().Color = kRed;
  chord.Canvas().Chord(0, 0, 21, 21, 10, 0, 0, 10);
  EXPECT_EQ(chord.PixelColor(3, 4), kRed);
  EXPECT_EQ(chord.PixelColor(7, 7), clWhite);
  EXPECT_EQ(chord.PixelColor(10, 10), clWhite);
  EXPECT_LT(PixelsOf(chord, kRed).size(), PixelsOf(pie, kRed).size());
}

TEST(CanvasShapes, RoundRectRoundsOnlyItsCorners) {
  TBitmap b(20, 12);
  b.Canvas().Brush().Color = kRed;
  b.Canvas().RoundRect(0, 0, 20, 12, 8, 8);
  EXPECT_EQ(b.PixelColor(0, 0), clWhite);
  EXPECT_EQ(b.PixelColor(19, 11), clWhite);
  EXPECT_EQ(b.PixelColor(10, 0), clBlack);
  EXPECT_EQ(b.PixelColor(0, 6), clBlack);
  EXPECT_EQ(b.PixelColor(10, 6), kRed);
}

TEST(CanvasShapes, PolygonClosesAndFillsByTheAlternateRule) {
  // A square through (1, 1) and (5, 5): the outline includes the far corner, the fill is inside.
  TBitmap b(7, 7);
  b.Canvas().Brush().Color = kRed;
  const TPoint square[] = {{1, 1}, {5, 1}, {5, 5}, {1, 5}};
  b.Canvas().Polygon(square);
  EXPECT_EQ(vltest::ColourRows(b),
            ".......\n"
            ".#####.\n"
            ".#rrr#.\n"
            ".#rrr#.\n"
            ".#rrr#.\n"
            ".#####.\n"
            ".......\n");
  // A pentagram's centre is crossed twice: the alternate rule leaves it empty.
  TBitmap star(40, 40);
  star.Canvas().Pen().Style = psClear;
  star.Canvas().Brush().Color = kRed;
  const TPoint points[] = {{20, 2}, {31, 36}, {2, 14}, {38, 14}, {9, 36}};
  star.Canvas().Polygon(points);
  EXPECT_EQ(star.PixelColor(20, 20), clWhite);
  EXPECT_EQ(star.PixelColor(20, 8), kRed);
}

TEST(CanvasShapes, PolyBezierTakesAStartAndThreePointsPerCurve) {
  TBitmap b(30, 30);
  const TPoint straight[] = {{0, 10}, {10, 10}, {20, 10}, {29, 10}};
  EXPECT_TRUE(b.Canvas().PolyBezier(straight));
  for (int x = 0; x < 29; ++x) EXPECT_EQ(b.PixelColor(x, 10), clBlack) << x;
  EXPECT_EQ(PixelsOf(b, clBlack).size(), 29u);

  for (size_t count : {0u, 2u, 3u, 5u, 6u}) {
    TBitmap none(30, 30);
    const TPoint pts[] = {{0, 0}, {5, 5}, {10, 0}, {15, 5}, {20, 0}, {25, 5}};
    EXPECT_FALSE(none.Canvas().PolyBezier(std::span<const TPoint>(pts, count))) << count;
    EXPECT_TRUE(PixelsOf(none, clBlack).empty()) << count;
  }
}

TEST(CanvasShapes, ShapesOnIndexedBitmapsTakeTheNearestPaletteColour) {
  TBitmap b(6, 6, pf4bit);
  b.Canvas().Pen().Color = RGBColor(250, 5, 5);
  b.Canvas().Brush().Color = RGBColor(5, 5, 120);
  b.Canvas().Rectangle(0, 0, 6, 6);
  EXPECT_EQ(b.PixelColor(0, 0), RGBColor(255, 0, 0));
  EXPECT_EQ(b.PixelColor(2, 2), RGBColor(0, 0, 128));
}

TEST(CanvasShapes, HugeCoordinatesCostOnlyTheBitmap) {
  TBitmap b(5, 4);
  TCanvas& c = b.Canvas();
  c.Pen().Style = psClear;
  c.Brush().Color = kRed;
  c.Ellipse(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  EXPECT_EQ(PixelsOf(b, kRed).size(), 20u);
  c.Pen().Style = psSolid;
  c.Pen().Width = 1000000;
  c.Brush().Color = kBlue;
  c.Rectangle(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  const TPoint far[] = {{INT32_MIN, 0}, {INT32_MAX, 3}, {0, INT32_MAX}};
  c.Polygon(far);
  c.Arc(-100000000, -100000000, 100000000, 100000000, 0, 0, 1, 1);
  SUCCEED();
}

namespace {

// A surface drawn in bands of `rows` rows, each band a bitmap of its own that holds its rows of
// the surface, put together afterwards. draw(canvas) sets the tools and draws.
template <class Draw>
TBitmap DrawnInBands(int width, int height, int rows, Draw draw) {
  TBitmap whole = vltest::PatternBitmap(width, height, pf24bit);
  for (int top = 0; top < height; top += rows) {
    const int n = std::min(rows, height - top);
    TBitmap band(width, n, pf24bit);
    for (int y = 0; y < n; ++y) std::copy_n(whole.ScanLine(top + y), whole.RowPixelBytes(), band.ScanLine(y));
    band.Canvas().SetRowBand(top, height);
    draw(band.Canvas());
    for (int y = 0; y < n; ++y) std::copy_n(band.ScanLine(y), whole.RowPixelBytes(), whole.ScanLine(top + y));
  }
  return whole;
}

}  // namespace

TEST(CanvasBands, BandsOfASurfaceHoldThePixelsOfTheSurfaceDrawnAtOnce) {
  auto pattern = std::make_shared<TBitmap>(5, 3);
  pattern->SetPixelColor(1, 1, kRed);
  pattern->SetPixelColor(4, 2, kBlue);
  const std::vector<TPoint> star = {{10, 5}, {60, 70}, {5, 40}, {70, 30}, {20, 75}};
  const std::vector<TPoint> curve = {{3, 70}, {20, -30}, {60, 110}, {75, 8}};
  const struct {
    const char* name;
    std::function<void(TCanvas&)> draw;
  } cases[] = {
      {"thin dashed lines over a solid brush's gaps",
       [](TCanvas& c) {
         c.Pen().Style = psDashDot;
         c.Brush().Color = kBlue;
         c.MoveTo(-5, 3);
         c.LineTo(79, 77);
         c.LineTo(40, -3);
         c.LineTo(41, 80);
       }},
      {"wide pen rectangle with a hatch",
       [](TCanvas& c) {
         c.Pen().Width = 5;
         c.Brush().Style = bsDiagCross;
         c.Brush().Color = kRed;
         c.Rectangle(6, 9, 70, 61);
       }},
      {"ellipse with a pattern brush and a dotted outline",
       [&](TCanvas& c) {
         c.Pen().Style = psDot;
         c.Brush().Pattern = pattern;
         c.Ellipse(3, 2, 77, 78);
       }},
      {"pie, chord, arc and rounded rectangle",
       [](TCanvas& c) {
         c.Pen().Width = 3;
         c.Brush().Style = bsFDiagonal;
         c.Pie(5, 5, 50, 60, 50, 10, 5, 40);
         c.Chord(30, 20, 78, 77, 30, 50, 78, 50);
         c.Arc(0, 0, 79, 79, 0, 79, 79, 79);
         c.Pen().Width = 1;
         c.RoundRect(10, 30, 60, 75, 20, 14);
       }},
      {"polygon and curves",
       [&](TCanvas& c) {
         c.Brush().Color = kBlue;
         c.Polygon(star);
         c.Pen().Width = 4;
         c.PolyBezier(curve);
       }},
  };
  for (const auto& k : cases) {
    TBitmap once = vltest::PatternBitmap(80, 80, pf24bit);
    k.draw(once.Canvas());
    for (int rows : {1, 7, 16}) {
      const TBitmap banded = DrawnInBands(80, 80, rows, k.draw);
      EXPECT_EQ(vltest::Colours(banded), vltest::Colours(once)) << k.name << ", bands of " << rows;
    }
  }
}

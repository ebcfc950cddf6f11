// What a canvas records of a drawing while it holds a paint record: the pixels laid, also where
// the colour laid is the colour that was there, and a palette index kept out of the colours.
#include "platform/graphics/paint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/graphics/canvas.h"
#include "tests/platform/graphics/graphics_testing.h"

using namespace vl;

namespace {

// The channel as one character a pixel, a row a line: '#' for 255, '.' for 0, '?' otherwise.
std::string Marks(const TBitmap& channel) {
  std::string s;
  for (int y = 0; y < channel.Height(); ++y) {
    for (int x = 0; x < channel.Width(); ++x) {
      const uint8_t a = channel.ScanLine(y)[x];
      s += a == 255 ? '#' : a == 0 ? '.' : '?';
    }
    s += '\n';
  }
  return s;
}

// Draws in white, pen and brush, with the record held by the canvas.
void DrawRecorded(TBitmap& image, const TPaintRecord& record, const std::function<void(TCanvas&)>& draw) {
  TCanvas& canvas = image.Canvas();
  canvas.Pen().Color = clWhite;
  canvas.Brush().Color = clWhite;
  canvas.SetPaintRecord(&record);
  draw(canvas);
  canvas.SetPaintRecord(nullptr);
}

TEST(PaintRecord, MarksThePixelsEachDrawingLaysColourOnEvenInTheColourTheyHad) {
  // White on white: no colour changes, every pixel laid is marked all the same.
  const struct {
    const char* name;
    std::function<void(TCanvas&)> draw;
    const char* marked;
  } cases[] = {
      {"filled rectangle", [](TCanvas& c) { c.Rectangle(2, 1, 6, 4); },
       "..........\n..####....\n..####....\n..####....\n..........\n..........\n"},
      {"outline alone",
       [](TCanvas& c) {
         c.Brush().Style = bsClear;
         c.Rectangle(1, 1, 5, 5);
       },
       "..........\n.####.....\n.#..#.....\n.#..#.....\n.####.....\n..........\n"},
      {"line without its end point",
       [](TCanvas& c) {
         c.MoveTo(1, 2);
         c.LineTo(6, 2);
       },
       "..........\n..........\n.#####....\n..........\n..........\n..........\n"},
      {"vertical hatch: its lines, not the pixels between",
       [](TCanvas& c) {
         c.Pen().Style = psClear;
         c.Brush().Style = bsVertical;
         c.Rectangle(0, 0, 10, 2);
       },
       "....#.....\n....#.....\n..........\n..........\n..........\n..........\n"},
      {"pixel", [](TCanvas& c) { c.SetPixel(7, 4, clWhite); },
       "..........\n..........\n..........\n..........\n.......#..\n..........\n"},
      {"flood fill of the whole surface", [](TCanvas& c) { c.FloodFill(0, 0, clWhite, fsSurface); },
       "##########\n##########\n##########\n##########\n##########\n##########\n"},
      {"FillRect, clipped", [](TCanvas& c) { c.FillRect(Rect(8, 4, 12, 9), clWhite); },
       "..........\n..........\n..........\n..........\n........##\n........##\n"},
      {"CopyRect of a white bitmap, corners in either order",
       [](TCanvas& c) {
         TBitmap white(2, 2, pf24bit);
         c.CopyRect(Rect(4, 3, 1, 1), white, Rect(0, 0, 2, 2));
       },
       "..........\n.###......\n.###......\n..........\n..........\n..........\n"},
      {"Draw of a white bitmap, clipped",
       [](TCanvas& c) {
         TBitmap white(3, 2, pf24bit);
         c.Draw(8, 5, white);
       },
       "..........\n..........\n..........\n..........\n..........\n........##\n"},
      {"StretchDraw of a white bitmap",
       [](TCanvas& c) {
         TBitmap white(1, 1, pf24bit);
         c.StretchDraw(Rect(0, 0, 2, 3), white);
       },
       "##........\n##........\n##........\n..........\n..........\n..........\n"},
  };
  std::string allWhite;
  for (int y = 0; y < 6; ++y) allWhite += "..........\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap image(10, 6, pf24bit);
    TBitmap channel = vltest::MarkChannel(10, 6, 0);
    DrawRecorded(image, TPaintRecord{&channel}, c.draw);
    EXPECT_EQ(Marks(channel), c.marked);
    EXPECT_EQ(vltest::ColourRows(image), allWhite);
  }
  // Without a record nothing is marked.
  TBitmap image(4, 2, pf24bit);
  TBitmap channel = vltest::MarkChannel(4, 2, 0);
  image.Canvas().Rectangle(0, 0, 4, 2);
  EXPECT_EQ(Marks(channel), "....\n....\n");
}

TEST(PaintRecord, PartlyCoveredPixelsRiseToTheirCoverageOrCountFromHalf) {
  const struct {
    bool graded;
    uint8_t before, coverage, after;
  } cases[] = {
      {true, 0, 100, 100}, {true, 150, 100, 150}, {true, 0, 255, 255},   {false, 0, 100, 0},
      {false, 0, 127, 0},  {false, 0, 128, 255},  {false, 255, 10, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.graded << " " << int(c.before) << " " << int(c.coverage));
    TBitmap image(3, 2, pf24bit);
    TBitmap channel = vltest::MarkChannel(3, 2, c.before);
    const TPaintRecord record{&channel, c.graded};
    TPainter painter(image, clBlack, {}, &record);
    painter.Blend(1, 1, c.coverage);
    EXPECT_EQ(channel.ScanLine(1)[1], c.after);
    EXPECT_EQ(channel.ScanLine(1)[0], c.before);
  }
  // A channel of another size than the bitmap is left alone.
  TBitmap image(3, 2, pf24bit);
  TBitmap channel = vltest::MarkChannel(2, 2, 0);
  const TPaintRecord record{&channel};
  image.Canvas().SetPaintRecord(&record);
  image.Canvas().Rectangle(0, 0, 3, 2);
  image.Canvas().SetPaintRecord(nullptr);
  EXPECT_EQ(Marks(channel), "..\n..\n");
}

TEST(PaintRecord, EachPainterTellsTheLogWhetherItPaintsInTheHoleColour) {
  // The hole colour is (0, 200, 0). Only what a paint in it lays in it becomes transparent; a
  // paint in another colour that leaves a pixel in the hole colour shows it. Worked out by hand:
  // a blend of (0, 201, 0) over (0, 199, 0) at coverage 128 lays 199 + (2 x 128 + 127) / 255 =
  // 200, and of (0, 200, 0) at coverage 200, 199 + (200 + 127) / 255 = 200. On the palette
  // (entry 1 the hole colour, entry 2 black) (0, 201, 0) takes entry 1, its nearest.
  const TColor hole = RGBColor(0, 200, 0), near = RGBColor(0, 201, 0);
  // A pattern brush of two pixels over row 0: pixel 1 takes the second.
  const auto pattern = [](TColor first, TColor second) {
    return [=](TBitmap& b, const TPaintRecord& r) {
      auto tile = std::make_shared<TBitmap>(2, 1, pf24bit);
      tile->SetPixelColor(0, 0, first);
      tile->SetPixelColor(1, 0, second);
      TBrush brush;
      brush.Pattern = tile;
      TPainter(b, brush, {}, &r).Span(0, 0, 4);
    };
  };
  const struct {
    const char* name;
    TPixelFormat pf;
    TColor before;
    std::function<void(TBitmap&, const TPaintRecord&)> paint;
    uint8_t settled;
    int y = 0;  // the row of pixel (1, y), the one painted
  } cases[] = {
      {"solid in the hole colour", pf24bit, clBlack,
       [&](TBitmap& b, const TPaintRecord& r) { TPainter(b, hole, {}, &r).Put(1, 0); }, 0},
      {"blended in the hole colour", pf24bit, RGBColor(0, 199, 0),
       [&](TBitmap& b, const TPaintRecord& r) { TPainter(b, hole, {}, &r).Blend(1, 0, 200); }, 0},
      {"blended in another colour into the hole colour", pf24bit, RGBColor(0, 199, 0),
       [&](TBitmap& b, const TPaintRecord& r) { TPainter(b, near, {}, &r).Blend(1, 0, 128); }, 255},
      {"another colour whose nearest entry is the hole colour's", pf8bit, clBlack,
       [&](TBitmap& b, const TPaintRecord& r) { TPainter(b, near, {}, &r).Put(1, 0); }, 255},
      {"the hole colour on a palette", pf8bit, clBlack,
       [&](TBitmap& b, const TPaintRecord& r) { TPainter(b, hole, {}, &r).Put(1, 0); }, 0},
      {"a hatch in the hole colour", pf24bit, clBlack,
       [&](TBitmap& b, const TPaintRecord& r) {
         TBrush brush;
         brush.Color = hole;
         brush.Style = bsHorizontal;
         TPainter(b, brush, {}, &r).Span(3, 0, 4);
       },
       0, 3},
      {"a pattern's pixel in the hole colour", pf8bit, clBlack, pattern(near, hole), 0},
      {"a pattern's pixel in another colour whose nearest entry is the hole colour's", pf8bit, clBlack,
       pattern(hole, near), 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap image(4, 4, c.pf);
    if (c.pf == pf8bit) {
      std::vector<TRGBQuad> palette(256, RGBQuad(0, 0, 0));
      palette[1] = ColorToQuad(hole);
      image.SetColorTable(palette);
      std::memset(image.Bits(), 2, image.Stride() * 4);
    } else {
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) image.SetPixelColor(x, y, c.before);
    }
    TBitmap channel = vltest::MarkChannel(4, 4, 255);
    TPaintLog log(&channel, hole);
    const TPaintRecord record{&channel, false, -1, &log};
    c.paint(image, record);
    log.Settle(image);
    const int y = c.y;
    EXPECT_EQ(image.PixelColor(1, y) & 0xFFFFFF, hole);
    EXPECT_EQ(channel.ScanLine(y)[1], c.settled);
  }
}

TEST(PaintRecord, TheReservedIndexTakesOnlyItsOwnColour) {
  // Entry 1 (white) is reserved; white is also at 3, and (250, 250, 250) at 2 is the nearest
  // other to (252, 252, 252), whose nearest entry of all is 1. White itself goes to 1.
  const TColor nearWhite = RGBColor(250, 250, 250);
  auto make = [&] {
    TBitmap image(6, 2, pf8bit);
    std::vector<TRGBQuad> palette(256, RGBQuad(0, 0, 0));
    palette[1] = RGBQuad(255, 255, 255);
    palette[2] = ColorToQuad(nearWhite);
    palette[3] = RGBQuad(255, 255, 255);
    image.SetColorTable(palette);
    std::memset(image.Bits(), 1, image.Stride() * 2);
    return image;
  };
  const TPaintRecord record{nullptr, false, 1};
  auto indexes = [](const TBitmap& b) {
    std::string s;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) s += char('0' + b.ScanLine(y)[x]);
    return s;
  };
  const struct {
    const char* name;
    std::function<void(TCanvas&)> draw;
    const char* expected;
  } cases[] = {
      {"rectangle in white", [](TCanvas& c) { c.Rectangle(0, 0, 3, 2); }, "111111111111"},
      {"rectangle near white",
       [&](TCanvas& c) {
         c.Pen().Color = RGBColor(252, 252, 252);
         c.Brush().Color = RGBColor(252, 252, 252);
         c.Rectangle(0, 0, 3, 2);
       },
       "222111222111"},
      {"pixel in white", [](TCanvas& c) { c.SetPixel(5, 1, clWhite); }, "111111111111"},
      {"pixel near white", [](TCanvas& c) { c.SetPixel(0, 0, RGBColor(252, 252, 252)); }, "211111111111"},
      {"pixel near black", [](TCanvas& c) { c.SetPixel(1, 0, RGBColor(3, 3, 3)); }, "101111111111"},
      {"pattern near white",
       [](TCanvas& c) {
         auto pattern = std::make_shared<TBitmap>(2, 1, pf24bit);
         pattern->SetPixelColor(0, 0, RGBColor(252, 252, 252));
         c.Brush().Pattern = pattern;
         c.Pen().Style = psClear;
         c.Rectangle(4, 0, 6, 2);
       },
       "111121111121"},
      {"fill of the reserved pixels near white",
       [](TCanvas& c) {
         c.Brush().Color = RGBColor(252, 252, 252);
         c.FloodFill(0, 0, clWhite, fsSurface);
       },
       "222222222222"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap image = make();
    DrawRecorded(image, record, c.draw);
    EXPECT_EQ(indexes(image), c.expected);
  }
  // FillRect, as a shape fills.
  {
    TBitmap image = make();
    DrawRecorded(image, record, [](TCanvas& c) { c.FillRect(Rect(0, 0, 2, 1), RGBColor(252, 252, 252)); });
    EXPECT_EQ(indexes(image), "221111111111");
  }
  // Without the record white takes its first entry; with entry 3 reserved, entry 3.
  TBitmap image = make();
  image.Canvas().SetPixel(0, 0, clWhite);
  EXPECT_EQ(image.ScanLine(0)[0], 1);
  image = make();
  const TPaintRecord third{nullptr, false, 3};
  DrawRecorded(image, third, [](TCanvas& c) { c.SetPixel(0, 0, clWhite); });
  EXPECT_EQ(image.ScanLine(0)[0], 3);
}

TEST(PatternBrush, EachPixelTakesItsTilePixelWhereverASpanMeetsTheTile) {
  // A 5 x 3 pattern of colours of their own: pixel (x, y) shows the pattern's pixel (x mod 5,
  // y mod 3), on a palette the entry nearest to it (least squared distance, the first of a tie,
  // found here by hand), for spans that start anywhere in the tile, run over its seam or cover it
  // several times, painted before and after the painter moves, and by later painters with the
  // brush.
  std::mt19937 random(3);
  auto pattern = std::make_shared<TBitmap>(5, 3, pf24bit);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      pattern->SetPixelColor(x, y, RGBColor(uint8_t(random()), uint8_t(random()), uint8_t(random())));
  std::vector<TRGBQuad> palette(256);
  for (TRGBQuad& q : palette) q = RGBQuad(uint8_t(random()), uint8_t(random()), uint8_t(random()));
  auto nearest = [&](TColor c) {
    int best = 0, bestDistance = INT32_MAX;
    for (int i = 0; i < 256; ++i) {
      const int dr = palette[size_t(i)].Red - GetRValue(c), dg = palette[size_t(i)].Green - GetGValue(c),
                db = palette[size_t(i)].Blue - GetBValue(c);
      if (dr * dr + dg * dg + db * db < bestDistance) {
        best = i;
        bestDistance = dr * dr + dg * dg + db * db;
      }
    }
    return best;
  };
  const struct {
    int y, x0, x1;
  } spans[] = {{0, 0, 23}, {1, 3, 4}, {2, 4, 6}, {3, 9, 12}, {4, 0, 1}, {5, 14, 22}, {6, 2, 17}, {6, 19, 20}};
  TBrush brush;
  brush.Pattern = pattern;
  // The 8-bit image twice, the second time with the brush's colours kept from the first, then on
  // another palette; the 24-bit image.
  for (int pass = 0; pass < 4; ++pass) {
    const TPixelFormat pf = pass < 3 ? pf8bit : pf24bit;
    SCOPED_TRACE(pass);
    if (pass == 2) std::reverse(palette.begin(), palette.end());
    TBitmap image(23, 7, pf);
    if (pf == pf8bit) {
      image.SetColorTable(palette);
      std::memset(image.Bits(), 0, image.Stride() * 7);
    }
    std::optional<TPainter> painter;
    painter.emplace(image, brush);
    for (size_t i = 0; i < 4; ++i) painter->Span(spans[i].y, spans[i].x0, spans[i].x1);
    TPainter moved = std::move(*painter);
    for (size_t i = 4; i < std::size(spans); ++i) moved.Span(spans[i].y, spans[i].x0, spans[i].x1);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 23; ++x) {
        bool painted = false;
        for (const auto& s : spans) painted = painted || (s.y == y && x >= s.x0 && x < s.x1);
        const TColor tile = pattern->PixelColor(x % 5, y % 3);
        if (pf == pf24bit)
          EXPECT_EQ(image.PixelColor(x, y), painted ? tile : clWhite) << x << "," << y;
        else
          EXPECT_EQ(image.ScanLine(y)[x], painted ? nearest(tile) : 0) << x << "," << y;
      }
  }
}

TEST(PatternBrush, ALargePatternTakesTheNearestEntriesAsASmallOneDoes) {
  // 90 x 60 pixels of colours of their own, more than are looked up one by one: every pixel
  // takes the entry nearest to its colour (found here by hand), the reserved entry 7 only in
  // its own colour, which two pixels of the pattern show.
  std::mt19937 random(11);
  std::vector<TRGBQuad> palette(256);
  for (TRGBQuad& q : palette) q = RGBQuad(uint8_t(random()), uint8_t(random()), uint8_t(random()));
  auto pattern = std::make_shared<TBitmap>(90, 60, pf24bit);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 90; ++x)
      pattern->SetPixelColor(x, y, RGBColor(uint8_t(random()), uint8_t(random()), uint8_t(random())));
  pattern->SetPixelColor(3, 3, QuadToColor(palette[7]));
  pattern->SetPixelColor(80, 50, QuadToColor(palette[7]));
  auto nearest = [&](TColor c) {
    if (c == QuadToColor(palette[7])) return 7;
    int best = 0, bestDistance = INT32_MAX;
    for (int i = 0; i < 256; ++i) {
      const int dr = palette[size_t(i)].Red - GetRValue(c), dg = palette[size_t(i)].Green - GetGValue(c),
                db = palette[size_t(i)].Blue - GetBValue(c);
      if (i != 7 && dr * dr + dg * dg + db * db < bestDistance) {
        best = i;
        bestDistance = dr * dr + dg * dg + db * db;
      }
    }
    return best;
  };
  TBitmap image(90, 60, pf8bit);
  image.SetColorTable(palette);
  TBrush brush;
  brush.Pattern = pattern;
  const TPaintRecord record{nullptr, false, 7};
  TPainter painter(image, brush, {}, &record);
  for (int y = 0; y < 60; ++y) painter.Span(y, 0, 90);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 90; ++x)
      ASSERT_EQ(image.ScanLine(y)[x], nearest(pattern->PixelColor(x, y))) << x << "," << y;
}

}  // namespace

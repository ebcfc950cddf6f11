// What a canvas records of a drawing while it holds a paint record: the pixels laid, also where
// the colour laid is the colour that was there, and a palette index kept out of the colours.
#include "platform/graphics/paint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/canvas.h"
#include "tests/platform/graphics/graphics_testing.h"

using namespace vl;

namespace {

// An 8-bit channel, every pixel the value.
TBitmap GreyChannel(int width, int height, uint8_t value) {
  TBitmap channel(width, height, pf8bit);
  std::memset(channel.Bits(), value, channel.Stride() * size_t(height));
  return channel;
}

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
  };
  std::string allWhite;
  for (int y = 0; y < 6; ++y) allWhite += "..........\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap image(10, 6, pf24bit);
    TBitmap channel = GreyChannel(10, 6, 0);
    DrawRecorded(image, TPaintRecord{&channel}, c.draw);
    EXPECT_EQ(Marks(channel), c.marked);
    EXPECT_EQ(vltest::ColourRows(image), allWhite);
  }
  // Without a record nothing is marked.
  TBitmap image(4, 2, pf24bit);
  TBitmap channel = GreyChannel(4, 2, 0);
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
    TBitmap channel = GreyChannel(3, 2, c.before);
    const TPaintRecord record{&channel, c.graded};
    TPainter painter(image, clBlack, {}, &record);
    painter.Blend(1, 1, c.coverage);
    EXPECT_EQ(channel.ScanLine(1)[1], c.after);
    EXPECT_EQ(channel.ScanLine(1)[0], c.before);
  }
  // A channel of another size than the bitmap is left alone.
  TBitmap image(3, 2, pf24bit);
  TBitmap channel = GreyChannel(2, 2, 0);
  const TPaintRecord record{&channel};
  image.Canvas().SetPaintRecord(&record);
  image.Canvas().Rectangle(0, 0, 3, 2);
  image.Canvas().SetPaintRecord(nullptr);
  EXPECT_EQ(Marks(channel), "..\n..\n");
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
  // Without the record white takes its first entry; so it does with entry 3 reserved.
  TBitmap image = make();
  image.Canvas().SetPixel(0, 0, clWhite);
  EXPECT_EQ(image.ScanLine(0)[0], 1);
  image = make();
  const TPaintRecord third{nullptr, false, 3};
  DrawRecorded(image, third, [](TCanvas& c) { c.SetPixel(0, 0, clWhite); });
  EXPECT_EQ(image.ScanLine(0)[0], 1);
}


TEST(PaintLog, KeepsWhatThePaintedPixelsHeldBeforeTheirFirstPaint) {
  // A 24-bit row of 40 pixels, each a colour of its own, painted a pixel at a time from right to
  // left and twice over in places: the log holds each pixel as it was before its first paint,
  // and the marks the channel had, over a run no wider than the row.
  TBitmap image(40, 2, pf24bit);
  for (int x = 0; x < 40; ++x) image.SetPixelColor(x, 1, RGBColor(uint8_t(x), 7, 9));
  TBitmap channel = GreyChannel(40, 2, 0);
  channel.ScanLine(1)[30] = 77;
  TPaintLog log;
  const TPaintRecord record{&channel, false, -1, &log};
  TPainter red(image, RGBColor(255, 0, 0), {}, &record);
  for (int x = 35; x >= 20; --x) red.Put(x, 1);
  red.Span(1, 28, 33);
  TPainter blue(image, RGBColor(0, 0, 255), {}, &record);
  blue.Put(30, 1);
  ASSERT_EQ(log.Rows().size(), 1u);
  const TPaintLog::Row& row = log.Rows()[0];
  EXPECT_EQ(row.y, 1);
  EXPECT_EQ(log.Format(), pf24bit);
  ASSERT_LE(row.x0, 20);
  ASSERT_GE(row.x1, 36);
  for (int x = row.x0; x < row.x1; ++x) {
    EXPECT_EQ(ColourOfValue(log.ValueAt(row, x), pf24bit, {}), RGBColor(uint8_t(x), 7, 9)) << x;
    EXPECT_EQ(row.marks[size_t(x - row.x0)], x == 30 ? 77 : 0) << x;
  }
  // The painted pixels are marked; row 0 was not painted.
  EXPECT_EQ(channel.ScanLine(1)[30], 255);
  EXPECT_EQ(channel.ScanLine(1)[19], 0);
  EXPECT_EQ(Marks(channel).substr(0, 41), std::string(40, '.') + "\n");
}

TEST(PaintLog, AnIndexKeptBeforeTheBitmapLeavesItsPaletteIsToldAsItsColour) {
  TBitmap image(4, 1, pf8bit);
  std::vector<TRGBQuad> palette(256, RGBQuad(0, 0, 0));
  palette[5] = RGBQuad(10, 20, 30);
  image.SetColorTable(palette);
  image.ScanLine(0)[2] = 5;
  TBitmap channel = GreyChannel(4, 1, 0);
  TPaintLog log;
  log.Keep(image, channel, 0, 2, 3);
  image.SetPixelFormat(pf24bit);
  log.Keep(image, channel, 0, 3, 4);
  ASSERT_EQ(log.Rows().size(), 1u);
  EXPECT_EQ(log.Format(), pf24bit);
  EXPECT_EQ(ColourOfValue(log.ValueAt(log.Rows()[0], 2), pf24bit, {}), RGBColor(10, 20, 30));
}

}  // namespace

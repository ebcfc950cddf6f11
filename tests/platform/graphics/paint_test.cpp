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
#include <utility>
#include <vector>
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


// The value (none for a run of the hole colour) and mark a log holds of pixel x of a row, if it
// holds them.
struct Held {
  std::optional<uint32_t> value;
  uint8_t mark = 0;
};
std::optional<Held> HeldAt(const TPaintLog& log, const TPaintLog::Row& row, int x) {
  size_t i = 0, v = 0;
  for (const TPaintLog::Run& run : row.held) {
    if (x >= run.from && x < run.to) {
      const size_t at = size_t(x - run.from);
      Held held;
      if (!run.hole) held.value = log.HeldValue(row, v + at);
      held.mark = row.marks[i + at];
      return held;
    }
    i += size_t(run.to - run.from);
    if (!run.hole) v += size_t(run.to - run.from);
  }
  return std::nullopt;
}

TEST(PaintLog, KeepsWhatThePaintedPixelsHeldBeforeTheirFirstPaint) {
  // A 24-bit row of 40 pixels, each a colour of its own, painted a pixel at a time from right to
  // left and twice over in places: the log holds each pixel as it was before its first paint,
  // and the marks the channel had, over a run no wider than the row.
  TBitmap image(40, 2, pf24bit);
  for (int x = 0; x < 40; ++x) image.SetPixelColor(x, 1, RGBColor(uint8_t(x), 7, 9));
  TBitmap channel = GreyChannel(40, 2, 0);
  channel.ScanLine(1)[30] = 77;
  TPaintLog log(&channel);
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
    // None of them shown whole: every one is held.
    const auto held = HeldAt(log, row, x);
    ASSERT_TRUE(held && held->value) << x;
    EXPECT_EQ(ColourOfValue(*held->value, pf24bit, {}), RGBColor(uint8_t(x), 7, 9)) << x;
    EXPECT_EQ(held->mark, x == 30 ? 77 : 0) << x;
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
  TPaintLog log(&channel);
  log.Keep(image, 0, 2, 3);
  image.SetPixelFormat(pf24bit);
  log.Keep(image, 0, 3, 4);
  ASSERT_EQ(log.Rows().size(), 1u);
  EXPECT_EQ(log.Format(), pf24bit);
  const auto held = HeldAt(log, log.Rows()[0], 2);
  ASSERT_TRUE(held && held->value);
  EXPECT_EQ(ColourOfValue(*held->value, pf24bit, {}), RGBColor(10, 20, 30));
}

TEST(PaintLog, HoldsOfA24BitPixelOnlyWhatSettlingNeeds) {
  // A pixel shown whole in another colour than the hole's, or transparent in the hole colour,
  // ends transparent where it shows the hole colour and as painted elsewhere: nothing is held.
  // Any other pixel in the hole colour needs only its mark, the rest value and mark. Row 0: red
  // is the hole colour, at 6 (shown), 10 (transparent) and 11 (mark 128); marks 255 but at 3 and
  // 4 (0), 9 (128), 10 (0) and 11 (128).
  const TColor red = RGBColor(255, 0, 0);
  TBitmap image(12, 1, pf24bit);
  for (int x = 0; x < 12; ++x)
    image.SetPixelColor(x, 0, x == 6 || x >= 10 ? red : RGBColor(0, uint8_t(10 * x), 200));
  TBitmap channel = GreyChannel(12, 1, 255);
  uint8_t* marks = channel.ScanLine(0);
  marks[3] = marks[4] = marks[10] = 0;
  marks[9] = marks[11] = 128;
  TPaintLog log(&channel, red);
  const TPaintRecord record{&channel, false, -1, &log};
  TPainter(image, clBlack, {}, &record).Span(0, 0, 12);
  ASSERT_EQ(log.Rows().size(), 1u);
  const TPaintLog::Row& row = log.Rows()[0];
  EXPECT_EQ(row.held, (std::vector<TPaintLog::Run>{{3, 5, false}, {6, 7, true}, {9, 10, false}, {11, 12, true}}));
  EXPECT_EQ(row.values.size(), 3u * 3u);
  EXPECT_EQ(row.marks, (std::vector<uint8_t>{0, 0, 255, 128, 128}));
  // Without a hole colour only the pixels not shown whole are held.
  TBitmap again = GreyChannel(12, 1, 255);
  again.ScanLine(0)[3] = 0;
  TPaintLog plain(&again);
  const TPaintRecord plainRecord{&again, false, -1, &plain};
  TPainter(image, clWhite, {}, &plainRecord).Span(0, 0, 12);
  EXPECT_EQ(plain.Rows()[0].held, (std::vector<TPaintLog::Run>{{3, 4, false}}));
}

TEST(PaintLog, SettlingGivesEachPaintedPixelItsMarkByWhatItHeldAndShowsNow) {
  // The rules: a pixel whose value stayed takes back its mark; one painted in the hole colour
  // (red here) from another becomes transparent (0); any other painted pixel keeps the mark the
  // painting gave it (255). Each case is one pixel of a 24-bit row, painted in turn.
  const TColor red = RGBColor(255, 0, 0), blue = RGBColor(0, 0, 255), green = RGBColor(0, 255, 0);
  const struct {
    const char* name;
    TColor colour;
    uint8_t mark;
    std::vector<TColor> paints;
    uint8_t settled;
  } cases[] = {
      {"shown, painted another colour", blue, 255, {green}, 255},
      {"shown, painted in the hole colour", blue, 255, {red}, 0},
      {"shown in the hole colour, painted in it", red, 255, {red}, 255},
      {"shown in the hole colour, painted away and back", red, 255, {green, red}, 255},
      {"shown in the hole colour, painted away", red, 255, {green}, 255},
      {"transparent, painted another colour", red, 0, {green}, 255},
      {"transparent, painted away and back", red, 0, {green, red}, 0},
      {"transparent in another colour, painted in the hole colour", blue, 0, {red}, 0},
      {"half shown, painted in its colour", blue, 128, {blue}, 128},
      {"shown, painted away and back", blue, 255, {green, blue}, 255},
      {"half shown, painted away", blue, 128, {green}, 255},
      {"half shown in the hole colour, painted away and back", red, 128, {green, red}, 128},
      {"half shown in the hole colour, painted away", red, 128, {green}, 255},
  };
  const int n = int(std::size(cases));
  TBitmap image(n + 2, 1, pf24bit);
  TBitmap channel = GreyChannel(n + 2, 1, 255);
  for (int i = 0; i < n; ++i) {
    image.SetPixelColor(i + 1, 0, cases[i].colour);
    channel.ScanLine(0)[i + 1] = cases[i].mark;
  }
  // The pixels either side are in the run the log keeps but never painted.
  image.SetPixelColor(0, 0, red);
  image.SetPixelColor(n + 1, 0, red);
  TPaintLog log(&channel, red);
  const TPaintRecord record{&channel, false, -1, &log};
  log.Keep(image, 0, 0, n + 2);
  for (int i = 0; i < n; ++i)
    for (TColor c : cases[i].paints) TPainter(image, c, {}, &record).Put(i + 1, 0);
  EXPECT_FALSE(log.Settle(image));
  for (int i = 0; i < n; ++i) EXPECT_EQ(channel.ScanLine(0)[i + 1], cases[i].settled) << cases[i].name;
  EXPECT_EQ(channel.ScanLine(0)[0], 255);
  EXPECT_EQ(channel.ScanLine(0)[n + 1], 255);
}

TEST(PaintLog, SettlingAnIndexedRowGoesByIndexAndByColour) {
  // Entries 1 and 3 both red, the hole colour; 2 green. Pixels: 0 entry 1 transparent, 1 entry 1
  // shown, 2 entry 2 shown, 3 entry 3 shown. Painting red lays entry 1 everywhere: 0 and 1 kept
  // their index and their marks; 2 turned red from green and becomes transparent; 3 changed its
  // index but not its colour, so it was not painted transparent and shows as painted.
  TBitmap image(4, 1, pf8bit);
  std::vector<TRGBQuad> palette(256, RGBQuad(0, 0, 0));
  palette[1] = palette[3] = RGBQuad(255, 0, 0);
  palette[2] = RGBQuad(0, 255, 0);
  image.SetColorTable(palette);
  const uint8_t indexes[] = {1, 1, 2, 3};
  std::memcpy(image.ScanLine(0), indexes, 4);
  TBitmap channel = GreyChannel(4, 1, 255);
  channel.ScanLine(0)[0] = 0;
  TPaintLog log(&channel, RGBColor(255, 0, 0));
  const TPaintRecord record{&channel, false, -1, &log};
  TPainter(image, RGBColor(255, 0, 0), {}, &record).Span(0, 0, 4);
  log.Settle(image);
  EXPECT_EQ(std::vector<uint8_t>(image.ScanLine(0), image.ScanLine(0) + 4), (std::vector<uint8_t>{1, 1, 1, 1}));
  EXPECT_EQ(std::vector<uint8_t>(channel.ScanLine(0), channel.ScanLine(0) + 4),
            (std::vector<uint8_t>{0, 255, 0, 255}));
}

TEST(PaintLog, KeepsTheCountOfEachIndexInStepWithWhatIsPainted) {
  // An 8 x 4 image at 8 and at 4 bits: index 5 everywhere but row 1, which is index 2. A
  // box over rows 1 and 2, columns 0 to 3, in the colour of index 7, and one pixel of row 3
  // painted twice (index 2, then 7): counted by hand, 5: 32 - 8 - 4 - 1 = 19, 2: 8 - 4 = 4,
  // 7: 8 + 1 = 9.
  for (TPixelFormat pf : {pf8bit, pf4bit}) {
    SCOPED_TRACE(pf == pf8bit ? "8 bits" : "4 bits");
    TBitmap image(8, 4, pf);
    std::vector<TRGBQuad> palette(pf == pf8bit ? 256 : 16, RGBQuad(0, 0, 0));
    for (size_t i = 0; i < 8; ++i) palette[i] = RGBQuad(uint8_t(30 * i), 0, 0);
    image.SetColorTable(palette);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) SetPixelIndex(image.ScanLine(y), x, pf, y == 1 ? 2 : 5);
    TIndexCounts counts{};
    counts[5] = 24;
    counts[2] = 8;
    TPaintLog log(nullptr, std::nullopt, &counts);
    const TPaintRecord record{nullptr, false, -1, &log};
    ASSERT_TRUE(record.Watches(image));
    TPainter seven(image, RGBColor(210, 0, 0), {}, &record);
    seven.Span(1, 0, 4);
    seven.Span(2, 0, 4);
    TPainter(image, RGBColor(60, 0, 0), {}, &record).Put(6, 3);
    seven.Put(6, 3);
    EXPECT_TRUE(log.Settle(image));
    TIndexCounts expected{};
    expected[5] = 19;
    expected[2] = 4;
    expected[7] = 9;
    EXPECT_EQ(counts, expected);
  }
}

TEST(PaintLog, GivesTheCountUpPastHalfTheBitmapOrWhenTheBitmapLeavesItsPalette) {
  TBitmap image(4, 4, pf8bit);
  TIndexCounts counts{};
  counts[0] = 16;
  TPaintLog log(nullptr, std::nullopt, &counts);
  TPaintRecord record{nullptr, false, -1, &log};
  TPainter white(image, clWhite, {}, &record);
  white.Span(0, 0, 4);
  white.Span(1, 0, 4);
  white.Span(2, 0, 1);
  EXPECT_FALSE(log.Settle(image));
  // Within half, but the bitmap went to 24 bits.
  TBitmap other(4, 4, pf8bit);
  TPaintLog again(nullptr, std::nullopt, &counts);
  record.Log = &again;
  TPainter(other, clWhite, {}, &record).Put(0, 0);
  other.SetPixelFormat(pf24bit);
  EXPECT_FALSE(again.Settle(other));
  // Nothing painted: the count stands.
  TPaintLog idle(nullptr, std::nullopt, &counts);
  EXPECT_TRUE(idle.Settle(image));
}

TEST(PaintLog, CountsIndexesAtEveryDepth) {
  // Counted by hand: the pattern (x * 7 + y * 3) mod entries, over rows shorter than a byte of
  // pixels and over rows of many bytes that do not end on a byte.
  for (TPixelFormat pf : {pf1bit, pf4bit, pf8bit})
    for (int width : {5, 2101}) {
      const TBitmap b = vltest::PatternBitmap(width, 3, pf);
      const int entries = PaletteSizeOf(pf);
      TIndexCounts expected{};
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < width; ++x) ++expected[size_t((x * 7 + y * 3) % entries)];
      EXPECT_EQ(CountIndexes(b), expected) << entries << " " << width;
    }
  EXPECT_EQ(CountIndexes(TBitmap(3, 3, pf24bit)), TIndexCounts{});
}

}  // namespace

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

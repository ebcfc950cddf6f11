// What a paint log keeps of the pixels a drawing lays colour on, how it settles the marks of a
// channel beside them afterwards, and the count of palette indexes it keeps in step.
#include "platform/graphics/paint_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/paint.h"
#include "tests/platform/graphics/graphics_testing.h"

using namespace vl;

namespace {

// The channel's first row as one character a pixel: '#' for 255, '.' for 0, '?' otherwise.
std::string FirstRowMarks(const TBitmap& channel) {
  std::string s;
  for (int x = 0; x < channel.Width(); ++x) {
    const uint8_t a = channel.ScanLine(0)[x];
    s += a == 255 ? '#' : a == 0 ? '.' : '?';
  }
  return s;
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
  TBitmap channel = vltest::MarkChannel(40, 2, 0);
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
  EXPECT_EQ(FirstRowMarks(channel), std::string(40, '.'));
}

TEST(PaintLog, AnIndexKeptBeforeTheBitmapLeavesItsPaletteIsToldAsItsColour) {
  TBitmap image(4, 1, pf8bit);
  std::vector<TRGBQuad> palette(256, RGBQuad(0, 0, 0));
  palette[5] = RGBQuad(10, 20, 30);
  image.SetColorTable(palette);
  image.ScanLine(0)[2] = 5;
  TBitmap channel = vltest::MarkChannel(4, 1, 0);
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
  // A pixel shown whole, in any colour, ends transparent where a paint in the hole colour laid it
  // in that colour and shown elsewhere; one transparent in the hole colour stays so where it shows
  // that colour: nothing is held of either. Any other pixel in the hole colour needs only its
  // mark, the rest value and mark. Row 0: red is the hole colour, at 6 (shown), 10 (transparent)
  // and 11 (mark 128); marks 255 but at 3 and 4 (0), 9 (128), 10 (0) and 11 (128).
  const TColor red = RGBColor(255, 0, 0);
  TBitmap image(12, 1, pf24bit);
  for (int x = 0; x < 12; ++x)
    image.SetPixelColor(x, 0, x == 6 || x >= 10 ? red : RGBColor(0, uint8_t(10 * x), 200));
  TBitmap channel = vltest::MarkChannel(12, 1, 255);
  uint8_t* marks = channel.ScanLine(0);
  marks[3] = marks[4] = marks[10] = 0;
  marks[9] = marks[11] = 128;
  TPaintLog log(&channel, red);
  const TPaintRecord record{&channel, false, -1, &log};
  TPainter(image, clBlack, {}, &record).Span(0, 0, 12);
  ASSERT_EQ(log.Rows().size(), 1u);
  const TPaintLog::Row& row = log.Rows()[0];
  EXPECT_EQ(row.held, (std::vector<TPaintLog::Run>{{3, 5, false}, {9, 10, false}, {11, 12, true}}));
  EXPECT_EQ(row.values.size(), 3u * 3u);
  EXPECT_EQ(row.marks, (std::vector<uint8_t>{0, 0, 128, 128}));
  // Without a hole colour only the pixels not shown whole are held.
  TBitmap again = vltest::MarkChannel(12, 1, 255);
  again.ScanLine(0)[3] = 0;
  TPaintLog plain(&again);
  const TPaintRecord plainRecord{&again, false, -1, &plain};
  TPainter(image, clWhite, {}, &plainRecord).Span(0, 0, 12);
  EXPECT_EQ(plain.Rows()[0].held, (std::vector<TPaintLog::Run>{{3, 4, false}}));
}

TEST(PaintLog, SettlingGivesEachPaintedPixelItsMarkByWhatItHeldAndWhatPaintedIt) {
  // The rules: a paint in the hole colour (red here) makes every pixel it lays in that colour
  // transparent (0), also one that showed it; any other pixel painted whose value stayed takes
  // back its mark, and the rest painted are shown (255), also where a paint in another colour
  // left them red (blended with what was there: `Blended` lays red as such a paint). Each case is
  // one pixel of a 24-bit row, painted in turn.
  const TColor red = RGBColor(255, 0, 0), blue = RGBColor(0, 0, 255), green = RGBColor(0, 255, 0);
  struct Paint {
    TColor laid;
    bool blended = false;  // laid by a paint in another colour than the hole's
  };
  const Paint Red{red}, Blue{blue}, Green{green}, Blended{red, true};
  const struct {
    const char* name;
    TColor colour;
    uint8_t mark;
    std::vector<Paint> paints;
    uint8_t settled;
  } cases[] = {
      {"shown, painted another colour", blue, 255, {Green}, 255},
      {"shown, painted in the hole colour", blue, 255, {Red}, 0},
      {"shown in the hole colour, painted in it", red, 255, {Red}, 0},
      {"shown in the hole colour, painted away and back", red, 255, {Green, Red}, 0},
      {"shown in the hole colour, painted away", red, 255, {Green}, 255},
      {"transparent, painted another colour", red, 0, {Green}, 255},
      {"transparent, painted away and back", red, 0, {Green, Red}, 0},
      {"transparent in another colour, painted in the hole colour", blue, 0, {Red}, 0},
      {"half shown, painted in its colour", blue, 128, {Blue}, 128},
      {"shown, painted away and back", blue, 255, {Green, Blue}, 255},
      {"half shown, painted away", blue, 128, {Green}, 255},
      {"half shown in the hole colour, painted away and back", red, 128, {Green, Red}, 0},
      {"half shown in the hole colour, painted away", red, 128, {Green}, 255},
      // A paint in another colour that leaves a pixel in the hole colour.
      {"shown, blended into the hole colour", blue, 255, {Blended}, 255},
      {"transparent in another colour, blended into the hole colour", blue, 0, {Blended}, 255},
      {"shown in the hole colour, blended and left in it", red, 255, {Blended}, 255},
      {"transparent in the hole colour, blended and left in it", red, 0, {Blended}, 0},
      {"half shown in the hole colour, blended and left in it", red, 128, {Blended}, 128},
      {"transparent in the hole colour, painted in it, then blended and left in it", red, 0, {Red, Blended}, 0},
      {"shown in the hole colour, painted in it, then blended and left in it", red, 255, {Red, Blended}, 255},
      {"transparent in the hole colour, blended and left in it, then painted away", red, 0, {Blended, Green}, 255},
      {"shown, painted in the hole colour, then blended and left in it", blue, 255, {Red, Blended}, 255},
      {"transparent in the hole colour, blended, then painted in it", red, 0, {Blended, Red}, 0},
  };
  const int n = int(std::size(cases));
  TBitmap image(n + 2, 1, pf24bit);
  TBitmap channel = vltest::MarkChannel(n + 2, 1, 255);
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
    for (const Paint& paint : cases[i].paints) {
      if (!paint.blended) {
        TPainter(image, paint.laid, {}, &record).Put(i + 1, 0);
        continue;
      }
      record.MarkRun(image, 0, i + 1, i + 2, false);
      image.SetPixelColor(i + 1, 0, paint.laid);
    }
  EXPECT_FALSE(log.Settle(image));
  for (int i = 0; i < n; ++i) EXPECT_EQ(channel.ScanLine(0)[i + 1], cases[i].settled) << cases[i].name;
  EXPECT_EQ(channel.ScanLine(0)[0], 255);
  EXPECT_EQ(channel.ScanLine(0)[n + 1], 255);
}

TEST(PaintLog, SettlingAWholePaintedRowGoesByWhatPaintedEachPixel) {
  // The same rules over a row the drawing paints whole, where the log holds nothing of pixels
  // shown whole in another colour nor of pixels transparent in the hole colour: a paint in
  // another colour that leaves them red gives back the marks they had (0 transparent, 255
  // shown), and a paint in red makes every one transparent. Row: red transparent, red shown,
  // blue shown, red transparent, blue shown.
  const TColor red = RGBColor(255, 0, 0), blue = RGBColor(0, 0, 255);
  for (const bool inHole : {false, true}) {
    SCOPED_TRACE(inHole ? "painted in red" : "painted in another colour, left red");
    TBitmap image(5, 1, pf24bit);
    const TColor colours[] = {red, red, blue, red, blue};
    for (int x = 0; x < 5; ++x) image.SetPixelColor(x, 0, colours[x]);
    TBitmap channel = vltest::MarkChannel(5, 1, 255);
    channel.ScanLine(0)[0] = channel.ScanLine(0)[3] = 0;
    TPaintLog log(&channel, red);
    const TPaintRecord record{&channel, false, -1, &log};
    record.MarkRun(image, 0, 0, 5, inHole);
    for (int x = 0; x < 5; ++x) image.SetPixelColor(x, 0, red);
    log.Settle(image);
    EXPECT_EQ(std::vector<uint8_t>(channel.ScanLine(0), channel.ScanLine(0) + 5),
              inHole ? std::vector<uint8_t>(5, 0) : (std::vector<uint8_t>{0, 255, 255, 0, 255}));
  }
}

TEST(PaintLog, SettlingAnIndexedRowGoesByWhatPaintedEachPixel) {
  // Entries 1 and 3 both red, the hole colour; 2 green. Pixels: 0 entry 1 transparent, 1 entry 1
  // shown, 2 entry 2 shown, 3 entry 3 shown. Painting red lays entry 1 everywhere, and every
  // pixel becomes transparent. A colour near red (250, 0, 0) lays entry 1 too, its nearest, but
  // makes no hole: 0 kept its index and its mark; the others are shown, also 3, which changed its
  // index but not its colour.
  for (const TColor paint : {RGBColor(255, 0, 0), RGBColor(250, 0, 0)}) {
    SCOPED_TRACE(paint == RGBColor(255, 0, 0) ? "red" : "near red");
    TBitmap image(4, 1, pf8bit);
    std::vector<TRGBQuad> palette(256, RGBQuad(0, 0, 0));
    palette[1] = palette[3] = RGBQuad(255, 0, 0);
    palette[2] = RGBQuad(0, 255, 0);
    image.SetColorTable(palette);
    const uint8_t indexes[] = {1, 1, 2, 3};
    std::memcpy(image.ScanLine(0), indexes, 4);
    TBitmap channel = vltest::MarkChannel(4, 1, 255);
    channel.ScanLine(0)[0] = 0;
    TPaintLog log(&channel, RGBColor(255, 0, 0));
    const TPaintRecord record{&channel, false, -1, &log};
    TPainter(image, paint, {}, &record).Span(0, 0, 4);
    log.Settle(image);
    EXPECT_EQ(std::vector<uint8_t>(image.ScanLine(0), image.ScanLine(0) + 4), (std::vector<uint8_t>{1, 1, 1, 1}));
    EXPECT_EQ(std::vector<uint8_t>(channel.ScanLine(0), channel.ScanLine(0) + 4),
              paint == RGBColor(255, 0, 0) ? std::vector<uint8_t>(4, 0) : (std::vector<uint8_t>{0, 255, 255, 255}));
  }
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

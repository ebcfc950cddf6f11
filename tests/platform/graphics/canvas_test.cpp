/*
 * Drives TCanvas drawing on TBitmap across the pixel formats. It covers rectangle fills and their
 * clipping, copies that match colours to the nearest palette entry, drop-or-repeat and halftone
 * stretching, source areas that reach past the source's edges, and overlapping copies within one
 * bitmap. Picture and FromPicture turn small images into strings of '#', '.' and '/' and back, so
 * most expectations read as pictures.
 */
#include "platform/graphics/canvas.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/stretch.h"
#include "tests/platform/graphics/graphics_testing.h"

using namespace vl;

namespace {

// The picture as one character a pixel: '#' black, '.' white, '?' anything else.
std::string Picture(const TBitmap& b) {
  std::string s;
  for (int y = 0; y < b.Height(); ++y) {
    for (int x = 0; x < b.Width(); ++x) {
      const TColor c = b.PixelColor(x, y);
      s += c == clBlack ? '#' : c == clWhite ? '.' : '?';
    }
    // Each row ends with '/', so a 2x1 white image reads "../".
    s += '/';
  }
  return s;
}

// The string must end with '/' and all rows must be as wide as the first; any character but '#'
// becomes white.
TBitmap FromPicture(const std::string& rows, TPixelFormat pf) {
  int w = int(rows.find('/'));
  int h = 0;
  for (char ch : rows) h += ch == '/';
  TBitmap b(w, h, pf);
  int x = 0, y = 0;
  for (char ch : rows) {
    if (ch == '/') {
      ++y;
      x = 0;
      continue;
    }
    b.SetPixelColor(x++, y, ch == '#' ? clBlack : clWhite);
  }
  return b;
}

}  // namespace

TEST(Canvas, FillRectCoversLeftTopButNotRightBottomAndClips) {
  for (TPixelFormat pf : {pf1bit, pf4bit, pf8bit, pf24bit, pf32bit}) {
    SCOPED_TRACE(int(pf));
    TBitmap b(5, 4, pf);
    // Right and bottom are exclusive: Rect(1, 1, 3, 3) paints columns 1 to 2 of rows 1 to 2.
    b.Canvas().FillRect(Rect(1, 1, 3, 3), clBlack);
    // Clipped to column 4 of row 0, the top-right '#'.
    b.Canvas().FillRect(Rect(4, -5, 99, 1), clBlack);
    b.Canvas().FillRect(Rect(3, 3, 2, 4), clBlack);  // empty: nothing
    EXPECT_EQ(Picture(b), "....#/.##../.##../...../");
  }
}

TEST(Canvas, FillRectOnAPaletteTakesTheNearestEntry) {
  TBitmap b(2, 1, pf4bit);
  b.Canvas().FillRect(Rect(0, 0, 1, 1), RGBColor(250, 10, 5));
  // (250, 10, 5) is nearest to pure red, entry 9 of the 4-bit palette; the untouched pixel keeps
  // index 15, white.
  EXPECT_EQ(b.PixelColor(0, 0), RGBColor(255, 0, 0));
  EXPECT_EQ(GetPixelIndex(b.ScanLine(0), 0, pf4bit), 9);
  EXPECT_EQ(GetPixelIndex(b.ScanLine(0), 1, pf4bit), 15);
}

TEST(Canvas, BlockCopyOntoAPaletteGivesNearestColours) {
  TBitmap src(3, 1, pf24bit);
  src.SetPixelColor(0, 0, RGBColor(10, 10, 10));
  src.SetPixelColor(1, 0, RGBColor(120, 0, 120));
  src.SetPixelColor(2, 0, RGBColor(0, 250, 250));
  TBitmap dest(5, 2, pf4bit);
  BlockCopy(dest, 1, 1, src);
  EXPECT_EQ(dest.PixelColor(1, 1), clBlack);
  EXPECT_EQ(dest.PixelColor(2, 1), RGBColor(128, 0, 128));
  EXPECT_EQ(dest.PixelColor(3, 1), RGBColor(0, 255, 255));
  // Pixels around the copied area keep the bitmap's initial white.
  EXPECT_EQ(dest.PixelColor(0, 1), clWhite);
  EXPECT_EQ(dest.PixelColor(4, 1), clWhite);
  EXPECT_EQ(dest.PixelColor(1, 0), clWhite);

  // Indexed to indexed goes by colour too: an 8-bit grey of the halftone table finds its nearest
  // standard colour.
  TBitmap grey(1, 1, pf8bit);
  grey.SetPixelColor(0, 0, RGBColor(197, 197, 197));
  TBitmap four(1, 1, pf4bit);
  four.Canvas().Draw(0, 0, grey);
  EXPECT_EQ(four.PixelColor(0, 0), RGBColor(192, 192, 192));
}

TEST(Canvas, StretchDropsOrRepeatsAndShrunkOneBitImagesKeepBlack) {
  struct Case {
    const char* name;
    TPixelFormat pf;
    std::string source;
    int w, h;
    std::string expected;
  } cases[] = {
      {"repeat", pf24bit, "#./../", 4, 4, "##../##../..../..../"},
      {"drop", pf8bit, "#.#./..../#.#./..../", 2, 2, "##/##/"},
      {"drop loses black", pf24bit, ".#.#/..../.#.#/..../", 2, 2, "../../"},
      {"1-bit keeps black", pf1bit, ".#.#/..../.#.#/..../", 2, 2, "##/##/"},
      {"1-bit keeps a lone pixel", pf1bit, "..../..../..../...#/", 2, 2, "../.#/"},
      {"1-bit shrinks one way only", pf1bit, "#.../", 2, 2, "#./#./"},
  };
  // "drop" keeps the pixels at even positions, so "drop loses black" sees only white. The 1-bit
  // cases make a destination pixel black when any pixel it covers is black, and "shrinks one way
  // only" repeats rows while it shrinks columns.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TBitmap src = FromPicture(c.source, c.pf);
    TBitmap dest(c.w, c.h, c.pf);
    dest.Canvas().StretchDraw(Rect(0, 0, c.w, c.h), src);
    EXPECT_EQ(Picture(dest), c.expected);
  }
}

TEST(Canvas, OneBitDarkEntryWinsWhateverItsIndex) {
  TBitmap src = FromPicture("#.../..../", pf1bit);
  const TRGBQuad whiteFirst[] = {RGBQuad(255, 255, 255), RGBQuad(0, 0, 0)};
  // Swapping the entries puts black at index 1, so the black-wins rule must go by the entry's
  // colour, not by index 0.
  src.ReplacePalette(whiteFirst);  // same look, the bits inverted
  ASSERT_EQ(GetPixelIndex(src.ScanLine(0), 0, pf1bit), 1);
  TBitmap dest(1, 1, pf1bit);
  StretchCopy(dest, Rect(0, 0, 1, 1), src, Rect(0, 0, 4, 2));
  EXPECT_EQ(dest.PixelColor(0, 0), clBlack);
}

TEST(Canvas, AnIndexedCopyKeepsIndexesOfAColourThePaletteHoldsTwice) {
  // Black at 0 and again at 2 (a GIF's transparent index repeating a shown colour): stretched
  // into a bitmap of the same palette, a pixel of index 2 stays 2, not the first black.
  for (TPixelFormat pf : {pf4bit, pf8bit}) {
    SCOPED_TRACE(BitsPerPixel(pf));
    TBitmap src(2, 1, pf);
    std::vector<TRGBQuad> palette(src.Palette().size());
    palette[1] = RGBQuad(0, 0, 255);
    src.SetColorTable(palette);
    SetPixelIndex(src.ScanLine(0), 0, pf, 2);
    SetPixelIndex(src.ScanLine(0), 1, pf, 1);
    TBitmap dest(4, 2, pf);
    dest.SetColorTable(palette);
    // Doubling 2x1 into 4x2 gives index 2 in the left half and 1 in the right, copied as indexes.
    StretchCopy(dest, Rect(0, 0, 4, 2), src, Rect(0, 0, 2, 1));
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(GetPixelIndex(dest.ScanLine(y), x, pf), x < 2 ? 2 : 1) << x << "," << y;
    // Into another palette the colour decides: the first entry of it there.
    std::vector<TRGBQuad> other(palette);
    other[0] = RGBQuad(9, 9, 9);
    other[3] = RGBQuad(0, 0, 0);
    dest.SetColorTable(other);
    StretchCopy(dest, Rect(0, 0, 4, 2), src, Rect(0, 0, 2, 1));
    EXPECT_EQ(GetPixelIndex(dest.ScanLine(0), 0, pf), 2);  // entry 2 is black there too
    // With entry 2 no longer black, the first black is entry 3.
    other[2] = RGBQuad(1, 1, 1);
    dest.SetColorTable(other);
    StretchCopy(dest, Rect(0, 0, 4, 2), src, Rect(0, 0, 2, 1));
    EXPECT_EQ(GetPixelIndex(dest.ScanLine(0), 0, pf), 3);
  }
}

TEST(Canvas, HalftoneAveragesTheCoveredArea) {
  TBitmap src(3, 1, pf24bit);
  src.SetPixelColor(0, 0, RGBColor(0, 0, 0));
  src.SetPixelColor(1, 0, RGBColor(90, 30, 255));
  src.SetPixelColor(2, 0, RGBColor(255, 255, 255));
  // Shrink 3 -> 2: pixel 0 covers source 0 and half of source 1.
  TBitmap half(2, 1, pf24bit);
  half.Canvas().SetStretchMode(smHalftone);
  half.Canvas().StretchDraw(Rect(0, 0, 2, 1), src);
  // Pixel 0 weighs source 0 fully and half of source 1 over 1.5 pixels: red (0 + 45) / 1.5 = 30.
  // Pixel 1 gives (45 + 255) / 1.5 = 200.
  EXPECT_EQ(half.PixelColor(0, 0), RGBColor(30, 10, 85));
  EXPECT_EQ(half.PixelColor(1, 0), RGBColor(200, 180, 255));
  // Shrink to one pixel: the plain average, rounded.
  TBitmap one(1, 1, pf24bit);
  HalftoneStretch(one, Rect(0, 0, 1, 1), src, Rect(0, 0, 3, 1));
  // (0 + 90 + 255) / 3 = 115, (0 + 30 + 255) / 3 = 95, (0 + 255 + 255) / 3 = 170.
  EXPECT_EQ(one.PixelColor(0, 0), RGBColor(115, 95, 170));
  // Enlarging in halftone mode repeats whole pixels where a destination pixel lies in one.
  TBitmap big(6, 2, pf24bit);
  HalftoneStretch(big, Rect(0, 0, 6, 2), src, Rect(0, 0, 3, 1));
  EXPECT_EQ(big.PixelColor(2, 1), RGBColor(90, 30, 255));
  // Onto a palette the average takes the nearest entry.
  TBitmap pal(1, 1, pf4bit);
  HalftoneStretch(pal, Rect(0, 0, 1, 1), src, Rect(0, 0, 3, 1));
  // The average (115, 95, 170) lands on the 4-bit palette's grey (128, 128, 128).
  EXPECT_EQ(pal.PixelColor(0, 0), RGBColor(128, 128, 128));
}

TEST(Canvas, SourceAreasOutsideTheSourceReadItsEdgeAndAbsurdRectanglesDrawNothing) {
  TBitmap src(2, 1, pf24bit);
  src.SetPixelColor(0, 0, RGBColor(10, 20, 30));
  src.SetPixelColor(1, 0, RGBColor(50, 60, 70));
  TBitmap dest(2, 1, pf24bit);
  // Each destination pixel covers two source pixels: (-2, -1) -> the left edge, (0, 1) -> both.
  HalftoneStretch(dest, Rect(0, 0, 2, 1), src, Rect(-2, 0, 2, 1));
  EXPECT_EQ(dest.PixelColor(0, 0), RGBColor(10, 20, 30));
  // (10 + 50) / 2, (20 + 60) / 2 and (30 + 70) / 2.
  EXPECT_EQ(dest.PixelColor(1, 0), RGBColor(30, 40, 50));
  // Four source columns map to two: column 1 for pixel 0, and column 3, past the edge, reads the
  // last column for pixel 1.
  StretchCopy(dest, Rect(0, 0, 2, 1), src, Rect(1, 0, 5, 1));
  EXPECT_EQ(dest.PixelColor(0, 0), RGBColor(50, 60, 70));
  EXPECT_EQ(dest.PixelColor(1, 0), RGBColor(50, 60, 70));

  TBitmap untouched(dest);
  for (TStretchMode mode : {smDropOrRepeat, smHalftone}) {
    // Rectangles at the limits of int, and a draw at INT32_MAX, must leave dest untouched in both
    // stretch modes.
    CopyPixels(dest, Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), src, Rect(0, 0, 2, 1), mode);
    CopyPixels(dest, Rect(0, 0, 2, 1), src, Rect(-(1 << 30), 0, 1 << 30, 1), mode);
    dest.Canvas().Draw(INT32_MAX, 0, src);
  }
  EXPECT_TRUE(vltest::SameBitmap(untouched, dest));
}

TEST(Canvas, CopyWithinOneBitmapReadsTheOldPixels) {
  TBitmap b = FromPicture("#.../..../", pf24bit);
  // Shifting right by one in place: a left-to-right copy that read pixels already written would
  // smear black into "####".
  b.Canvas().CopyRect(Rect(1, 0, 4, 2), b, Rect(0, 0, 3, 2));
  EXPECT_EQ(Picture(b), "##../..../");
}

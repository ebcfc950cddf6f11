/*
 * Tests the palette helpers. They read a bitmap's colour table into 256-entry maps or a log
 * palette by pixel depth, and set a table either by keeping indexes or by moving pixels to their
 * nearest new colour. They also recognise grey palettes and exact indexes, find the nearest colour
 * by Euclidean distance, and count distinct pixel values, which is compared with ImageMagick.
 * Tables are filled with sentinels first, so each check also shows which entries a call left
 * untouched.
 */
#include "imageprocs/palettes.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/strings.h"
#include "tests/imageprocs/colour_testing.h"
#include "tests/platform/graphics/graphics_testing.h"
#include "tests/support/testing.h"

using namespace vl;
using vltest::Bitmap24;
using vltest::Indexed;
using vltest::Indexes;
using vltest::PaletteColours;

namespace {

const TColor kRed = RGBColor(255, 0, 0);
const TColor kWhite = RGBColor(255, 255, 255);
const TColor kGrey = RGBColor(99, 99, 99);

// Listed colours go into entries 0, 1, 2 and so on in order; every other entry holds rest.
TColourMap MapOf(std::initializer_list<TColor> colours, TColor rest = 0) {
  TColourMap map;
  map.fill(rest);
  size_t i = 0;
  for (TColor c : colours) map[i++] = c;
  return map;
}

}  // namespace

TEST(ColourTables, ReadByDepth) {
  // Any entry still equal to this was not written by GetColourMap.
  const TColor sentinel = 0xABCDEF;
  struct Case {
    TBitmap bitmap;
    int entries;  // of the map written
  } cases[] = {
      {Indexed(pf1bit, {kRed, kGrey}, {{0}}), 2},
      {Indexed(pf4bit, {kRed, kGrey}, {{0}}), 16},
      {Indexed(pf8bit, {kRed, kGrey}, {{0}}), 256},
      {Bitmap24({{kRed}}), 256},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.bitmap.PixelFormat()));
    TColourMap map;
    map.fill(sentinel);
    GetColourMap(c.bitmap, map);
    for (int i = 0; i < 256; ++i) {
      // Example: pf4bit with two palette colours writes 16 entries (0 red, 1 grey, 2 to 15 zero),
      // and entries 16 to 255 keep the sentinel. A 24-bit bitmap writes 256 zeros.
      const TColor expected = i >= c.entries                          ? sentinel
                              : IsIndexed(c.bitmap.PixelFormat()) && i < 2 ? (i ? kGrey : kRed)
                                                                       : 0;
      ASSERT_EQ(map[i], expected) << i;
    }
    TLogPalette log;
    // Flags start at 1, so the check on entry 255 shows whether GetLogPalette reached it; only the
    // 8-bit bitmap does.
    log.Entries.fill(TPaletteEntry{1, 1, 1, 1});
    GetLogPalette(c.bitmap, log);
    if (IsIndexed(c.bitmap.PixelFormat())) {
      EXPECT_EQ(log.Entries[0].Red, 255);
      EXPECT_EQ(log.Entries[1].Green, 99);
      EXPECT_EQ(log.Entries[1].Flags, 0);
      EXPECT_EQ(log.Entries[c.entries - 1].Flags, 0);
    }
    EXPECT_EQ(log.Entries[255].Flags, c.entries == 256 && IsIndexed(c.bitmap.PixelFormat()) ? 0 : 1);
  }

  // From a start index; past the palette's end nothing more is read; the rest of the table is 0.
  TRGBQuadArray table;
  table.fill(TRGBQuad{7, 7, 7, 7});
  // From entry 1 with 40 asked, only entries 1 to 15 exist, so table slots 0 to 14 take them and
  // slot 15 is zeroed.
  ReadColourTable(Indexed(pf4bit, {kRed, kGrey, kWhite}, {{0}}), 1, 40, table);
  EXPECT_EQ(QuadToColor(table[0]), kGrey);
  EXPECT_EQ(QuadToColor(table[1]), kWhite);
  EXPECT_EQ(table[15], TRGBQuad{});  // entry 16 of the bitmap's 16
  // Starting at 16 leaves nothing to read, so the table is only zeroed.
  ReadColourTable(Indexed(pf4bit, {kRed}, {{0}}), 16, 1, table);
  EXPECT_EQ(table[0], TRGBQuad{});
}

TEST(ColourTables, SetKeepsIndexesOrColours) {
  const TBitmap source = Indexed(pf4bit, {kRed, kWhite, kGrey}, {{0, 1, 2}});
  // Keeping indexes: the colours change with the palette; entries past the size field are black.
  TBitmap b = source;
  // Size field 0 means 2 entries, so only white and grey are taken and the other 14 entries become
  // black.
  SetColourMap(b, MapOf({kWhite, kGrey, kRed, kRed}, kGrey), 0);
  EXPECT_EQ(Indexes(b), (std::vector<int>{0, 1, 2}));
  std::vector<TColor> expected(16, 0);
  expected[0] = kWhite;
  expected[1] = kGrey;
  EXPECT_EQ(PaletteColours(b), expected);
  // Keeping colours: every pixel moves to the nearest entry of the new table.
  b = source;
  // Size field 1 means 4 entries. Red, white and grey pixels go to the nearest entry: red to (250,
  // 0, 0) at index 2, white to 1, grey to 0. Entry 3 is MapOf's rest, 0.
  SetColourMapKeepColours(b, MapOf({kGrey, kWhite, RGBColor(250, 0, 0)}), 1);
  EXPECT_EQ(Indexes(b), (std::vector<int>{2, 1, 0}));
  expected.assign(16, 0);
  expected[0] = kGrey;
  expected[1] = kWhite;
  expected[2] = RGBColor(250, 0, 0);
  EXPECT_EQ(PaletteColours(b), expected);
  // 24 bits has no palette to set.
  TBitmap rgb = Bitmap24({{kRed}});
  SetColourMap(rgb, MapOf({kWhite}), 7);
  SetColourMapKeepColours(rgb, MapOf({kWhite}), 7);
  EXPECT_EQ(rgb.PixelColor(0, 0), kRed);
  // A size field past 7 means 256 entries.
  EXPECT_EQ(SizeFieldEntries(0), 2);
  EXPECT_EQ(SizeFieldEntries(3), 16);
  EXPECT_EQ(SizeFieldEntries(7), 256);
  EXPECT_EQ(SizeFieldEntries(200), 256);
}

TEST(ColourTables, GreyPaletteAndExactIndex) {
  TBitmap grey(2, 2, pf8bit);
  TColourMap greys;
  for (int i = 0; i < 256; ++i) greys[i] = RGBColor(uint8_t(i), uint8_t(i), uint8_t(i));
  SetColourMap(grey, greys, 7);
  EXPECT_TRUE(IsGreyPalette(grey));
  EXPECT_EQ(FindColourIndex(grey, RGBColor(77, 77, 77)), 77);
  EXPECT_EQ(FindColourIndex(grey, RGBColor(77, 77, 78)), -1);
  // A blue that is one step off in one entry is enough to make the palette not grey.
  greys[200] = RGBColor(200, 200, 201);
  SetColourMap(grey, greys, 7);
  EXPECT_FALSE(IsGreyPalette(grey));
  EXPECT_TRUE(IsGreyPalette(TBitmap(1, 1, pf1bit)));
  EXPECT_FALSE(IsGreyPalette(TBitmap(1, 1, pf4bit)));  // the 16 standard colours
  EXPECT_FALSE(IsGreyPalette(Bitmap24({{kGrey}})));
  // The first of equal entries; none for true-colour bitmaps.
  EXPECT_EQ(FindColourIndex(Indexed(pf4bit, {kRed, kGrey, kGrey}, {{0}}), kGrey), 1);
  EXPECT_EQ(FindColourIndex(Bitmap24({{kGrey}}), kGrey), -1);
}

TEST(FindNearestColour, EuclideanDistanceFirstMinimum) {
  struct Case {
    const char* name;
    TColor colour;
    TColourMap map;
    int sizeField;
    TColor nearest;
    int result;
  } cases[] = {
      {"present", kGrey, MapOf({kRed, kGrey}), 0, kGrey, 0},
      {"red against black and white", kRed, MapOf({0, kWhite}), 0, 0, 255},
      {"equally near: the first", RGBColor(10, 10, 10), MapOf({RGBColor(13, 14, 10), RGBColor(10, 15, 10)}), 0,
       RGBColor(13, 14, 10), 5},
      {"only the size field's entries", RGBColor(1, 1, 1), MapOf({kWhite, kRed, RGBColor(1, 1, 1)}), 0, kRed, 254},
      {"distance rounded", RGBColor(0, 0, 0), MapOf({RGBColor(2, 2, 0)}, kWhite), 0, RGBColor(2, 2, 0), 3},
  };
  // Worked numbers: red to black is 255, nearer than white at about 360.6. Both (13, 14, 10) and
  // (10, 15, 10) are 5 away, and the first wins. With size field 0 only white and red count, and
  // red is sqrt(254² + 2), which rounds to 254. sqrt(8) = 2.83 rounds to 3.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A value no case expects, so the check shows that FindNearestColour writes nearest.
    TColor nearest = 0x777777;
    EXPECT_EQ(FindNearestColour(c.colour, nearest, c.map, c.sizeField), c.result);
    EXPECT_EQ(nearest, c.nearest);
  }
}

TEST(CountColours, CountsDistinctPixelValues) {
  struct Case {
    const char* name;
    TBitmap bitmap;
    int count;
  } cases[] = {
      {"1 bit, 9 wide, all 1", Indexed(pf1bit, {}, {{1, 1, 1, 1, 1, 1, 1, 1, 1}}), 1},
      {"4 bits", Indexed(pf4bit, {}, {{0, 15, 3}, {3, 15, 0}}), 3},
      {"8 bits: indexes, not colours", Indexed(pf8bit, {kRed, kRed}, {{0, 1, 1}}), 2},
      {"24 bits", Bitmap24({{kRed, kGrey, kRed}, {0, 0, 0xFFFFFF}}), 4},
      {"empty", TBitmap(0, 5, pf8bit), -1},
      {"32 bits", TBitmap(2, 2, pf32bit), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CountColours(c.bitmap), c.count);
  }
}

TEST(InteropColourCount, ImageMagickCountsTheSameColours) {
  REQUIRE_TOOL("identify");
  vltest::TempDir dir;
  const TBitmap b = vltest::PatternBitmap(83, 57, pf24bit);
  const std::string path = dir.file("pattern.bmp");
  b.SaveToFile(W(path));
  // identify's %k format prints the number of unique colours in the image.
  const auto r = vltest::Run("identify -format %k " + vltest::Quote(path), false);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.output, std::to_string(CountColours(b)));
}

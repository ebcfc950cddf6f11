// Pixel-format changes: every pixel takes the nearest colour of the new format's palette.
#include <gtest/gtest.h>

#include "platform/graphics/bitmap.h"
#include "tests/platform/graphics/graphics_testing.h"

using namespace vl;

TEST(PixelFormat, ChangesConvertToTheNearestColourOfTheNewPalette) {
  struct Case {
    TPixelFormat from;
    TColor colour;
    TPixelFormat to;
    TColor expected;
  } cases[] = {
      {pf24bit, RGBColor(255, 0, 0), pf8bit, RGBColor(255, 0, 0)},
      {pf24bit, RGBColor(130, 10, 10), pf8bit, RGBColor(128, 0, 0)},      // maroon beats the cube
      {pf24bit, RGBColor(100, 100, 100), pf8bit, RGBColor(101, 101, 101)},  // one of the extra greys
      {pf24bit, RGBColor(200, 200, 200), pf4bit, RGBColor(192, 192, 192)},
      {pf24bit, RGBColor(255, 128, 0), pf4bit, RGBColor(128, 128, 0)},  // olive ties yellow and comes first
      {pf24bit, RGBColor(100, 100, 100), pf1bit, clBlack},
      {pf24bit, RGBColor(200, 120, 90), pf1bit, clWhite},
      {pf8bit, clWhite, pf1bit, RGBColor(0, 0, 51)},  // 1 bit keeps the first two entries
      {pf8bit, RGBColor(255, 102, 51), pf4bit, RGBColor(255, 0, 0)},
      {pf4bit, RGBColor(0, 0, 128), pf24bit, RGBColor(0, 0, 128)},
      {pf1bit, clBlack, pf32bit, clBlack},
      {pf32bit, RGBColor(1, 2, 3), pf24bit, RGBColor(1, 2, 3)},
      {pf24bit, RGBColor(1, 2, 3), pf32bit, RGBColor(1, 2, 3)},
  };
  // Only pixel (1, 1) is set; the rest keep the format's initial colour, and the size and the
  // palette length must follow the new format.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.from) << " -> " << int(c.to) << " colour " << std::hex << c.colour);
    TBitmap b(3, 2, c.from);
    b.SetPixelColor(1, 1, c.colour);
    ASSERT_EQ(b.PixelColor(1, 1), c.colour);
    b.SetPixelFormat(c.to);
    EXPECT_EQ(b.PixelFormat(), c.to);
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.Height(), 2);
    EXPECT_EQ(b.PaletteSize(), PaletteSizeOf(c.to));
    EXPECT_EQ(b.PixelColor(1, 1), c.expected);
  }
}

TEST(PixelFormat, ConversionsThatLoseNothingComeBackTheSame) {
  // 24 -> 32 -> 24 keeps every colour; the 16 standard colours all stand in the halftone palette.
  const TBitmap rgb = vltest::PatternBitmap(13, 7, pf24bit);
  TBitmap b(rgb);
  b.SetPixelFormat(pf32bit);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x) ASSERT_EQ(b.ScanLine(y)[x * 4 + 3], 0);
  b.SetPixelFormat(pf24bit);
  EXPECT_TRUE(vltest::SameBitmap(rgb, b));

  const TBitmap sixteen = vltest::PatternBitmap(13, 7, pf4bit);
  TBitmap c(sixteen);
  // Each of the 16 standard colours has an exact match in the 8-bit table, so the trip back finds
  // the same indexes.
  c.SetPixelFormat(pf8bit);
  c.SetPixelFormat(pf4bit);
  EXPECT_TRUE(vltest::SameBitmap(sixteen, c));
}

TEST(PixelFormat, AnEmptyBitmapTakesTheFormatsPalette) {
  TBitmap b;
  EXPECT_EQ(b.PixelFormat(), pf24bit);
  // Changing the format of an empty bitmap still installs that format's default palette.
  b.SetPixelFormat(pf1bit);
  EXPECT_EQ(b.Palette(), DefaultPalette(pf1bit));
  b.SetPixelFormat(pf4bit);
  EXPECT_EQ(b.Palette()[15], RGBQuad(255, 255, 255));
  b.SetSize(2, 2);
  // New pixels take the last 4-bit entry, white.
  EXPECT_EQ(b.PixelColor(1, 1), clWhite);
}

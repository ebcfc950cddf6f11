// Deskew angle, border detection and blank-page test of the general-purpose bitmap, on pages
// drawn by the test with known lines, blocks and margins.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "imageprocs/nv_bitmap.h"
#include "tests/imageprocs/nv_bitmap_testing.h"

namespace nvdeskew {

using namespace vl;

const TRGBQuad kBlackQuad = RGBQuad(0, 0, 0);
const TRGBQuad kWhiteQuad = RGBQuad(255, 255, 255);

// A white page of the format with black pixels where dark(x, y) says; indexed pages have black at
// index 0 and white at index 1.
template <class Dark>
void Page(TnvBitmap& image, int width, int height, TPixelFormat pf, Dark dark) {
  TBMPImage b;
  b.SetPixelFormat(pf);
  b.SetSize(width, height);
  if (IsIndexed(pf)) b.SetColorTable(std::vector<TRGBQuad>{kBlackQuad, kWhiteQuad});
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool black = dark(x, y);
      if (IsIndexed(pf))
        SetPixelIndex(b.ScanLine(y), x, pf, black ? 0 : 1);
      else
        b.SetPixelColor(x, y, black ? RGBColor(0, 0, 0) : RGBColor(255, 255, 255));
    }
  image.Assign(b);
}

// A one-pixel line from (20, 60) to column 179 rising to the right by the angle in degrees.
bool OnLine(int x, int y, double degrees) {
  if (x < 20 || x > 179) return false;
  return y == int(std::lround(60 - (x - 20) * std::tan(degrees * 3.141592653589793 / 180)));
}

TEST(NvBitmapDeskewTest, LinesRisingFallingAndLevel) {
  struct Case {
    double slope;
    double expected;
  } cases[] = {{3, -3}, {-2, 2}, {0, 0}};
  for (TPixelFormat pf : {pf1bit, pf4bit, pf8bit, pf24bit})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << BitsPerPixel(pf) << " bits, slope " << c.slope);
      TnvBitmap image;
      Page(image, 200, 100, pf, [&](int x, int y) { return OnLine(x, y, c.slope); });
      EXPECT_NEAR(image.GetDeskewAngle(5), c.expected, 0.3);
    }
}

TEST(NvBitmapDeskewTest, NoSearchOrNoEdgeGivesZero) {
  TnvBitmap image;
  Page(image, 200, 100, pf24bit, [](int x, int y) { return OnLine(x, y, 3); });
  EXPECT_EQ(image.GetDeskewAngle(0), 0);
  EXPECT_EQ(image.GetDeskewAngle(-4), 0);

  // A blank page, one of a single row, and dark areas with no lighter row below them.
  TnvBitmap blank, row, bottom;
  Page(blank, 50, 40, pf24bit, [](int, int) { return false; });
  Page(row, 50, 1, pf24bit, [](int, int) { return true; });
  Page(bottom, 50, 40, pf8bit, [](int, int y) { return y >= 20; });
  for (TnvBitmap* page : {&blank, &row, &bottom}) EXPECT_EQ(page->GetDeskewAngle(10), 0);

  TnvBitmap wide;
  TBitmap b32(4, 4, pf32bit);
  wide.Assign(b32);
  EXPECT_EQ(wide.GetDeskewAngle(10), 0);
}

TEST(NvBitmapDeskewTest, ALargeSearchIsBounded) {
  TnvBitmap image;
  Page(image, 200, 100, pf1bit, [](int x, int y) { return OnLine(x, y, 3); });
  // Searched within +-45 degrees: the line's angle is still found.
  EXPECT_NEAR(image.GetDeskewAngle(1000000), -3, 0.3);
}

TEST(NvBitmapBorderTest, ContentWithinAMargin) {
  auto block = [](int x, int y) { return x >= 40 && x <= 59 && y >= 30 && y <= 49; };
  for (TPixelFormat pf : {pf1bit, pf4bit, pf8bit, pf24bit}) {
    SCOPED_TRACE(BitsPerPixel(pf));
    TnvBitmap image;
    Page(image, 100, 80, pf, block);
    // Block columns average (20 x 0 + 60 x 255) div 80 = 191 and block rows 204, both more than
    // 10 below the white margin's 255.
    EXPECT_TRUE(image.DetectBorder(true));
    EXPECT_EQ(image.SelectionType(), seRectangle);
    EXPECT_FALSE(image.UseSelection());
    EXPECT_EQ(image.FSelectionX1, 40);
    EXPECT_EQ(image.FSelectionY1, 30);
    EXPECT_EQ(image.FSelectionX2, 59);
    EXPECT_EQ(image.FSelectionY2, 49);
  }
}

TEST(NvBitmapBorderTest, DarkFrames) {
  auto frame = [](int x, int y) { return x < 10 || x >= 90 || y < 10 || y >= 70; };
  TnvBitmap image;
  Page(image, 100, 80, pf24bit, frame);
  EXPECT_TRUE(image.DetectBorder(false));
  EXPECT_EQ(image.FSelectionX1, 10);
  EXPECT_EQ(image.FSelectionY1, 10);
  EXPECT_EQ(image.FSelectionX2, 89);
  EXPECT_EQ(image.FSelectionY2, 69);

  // Looked for as a light margin, a dark frame gives none.
  TnvBitmap light;
  Page(light, 100, 80, pf24bit, frame);
  EXPECT_FALSE(light.DetectBorder(true));
  EXPECT_EQ(light.SelectionType(), seNone);
}

TEST(NvBitmapBorderTest, NothingFoundLeavesTheSelection) {
  TnvBitmap image;
  Page(image, 60, 50, pf24bit, [](int, int) { return false; });
  image.SelectRectangle(1, 2, 3, 4);
  EXPECT_FALSE(image.DetectBorder(true));
  EXPECT_EQ(image.SelectionType(), seRectangle);
  EXPECT_EQ(image.FSelectionX2, 3);

  TnvBitmap empty, wide;
  EXPECT_FALSE(empty.DetectBorder(true));
  TBitmap b32(20, 20, pf32bit);
  wide.Assign(b32);
  EXPECT_FALSE(wide.DetectBorder(true));
}

TEST(NvBitmapBlankTest, TrueColourAndGreyPages) {
  struct Case {
    const char* name;
    TPixelFormat pf;
    int darkX, darkY;  // one black pixel, or none at -1
    uint32_t tol;
    double border;
    bool blank;
  } cases[] = {
      {"white", pf24bit, -1, -1, 0, 0, true},
      {"one dark pixel", pf24bit, 3, 3, 0, 0, false},
      // Limit 100 x 765 x 10000 div 10^6 = 765, the darkness of one black pixel.
      {"within the tolerance", pf24bit, 3, 3, 10000, 0, true},
      {"just beyond it", pf24bit, 3, 3, 9999, 0, false},
      {"in the margin", pf24bit, 0, 0, 0, 10, true},
      {"inside the margin", pf24bit, 1, 1, 0, 10, false},
      {"a margin below 0 counts as none", pf24bit, 0, 0, 0, -20, false},
      {"a margin above 50 counts as 50", pf24bit, 4, 4, 0, 200, true},
      {"grey, within the tolerance", pf8bit, 3, 3, 10000, 0, true},
      {"grey, beyond it", pf8bit, 3, 3, 9999, 0, false},
      {"sixteen colours", pf4bit, 9, 9, 0, 0, false},
      {"two colours", pf1bit, 9, 9, 0, 0, false},
      // One pixel of 100: the limit 100 x 10000 div 10^6 = 1.
      {"two colours, within the tolerance", pf1bit, 9, 9, 10000, 0, true},
      {"two colours, beyond it", pf1bit, 9, 9, 9999, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TnvBitmap image;
    Page(image, 10, 10, c.pf, [&](int x, int y) { return x == c.darkX && y == c.darkY; });
    EXPECT_EQ(image.IsBlank(c.tol, c.border), c.blank);
  }
}

TEST(NvBitmapBlankTest, HalfTheSidesAsMarginLeavesOnePixel) {
  // Ten rows and columns with a margin of 50 %: row 5, column 5 only.
  TnvBitmap image;
  Page(image, 10, 10, pf24bit, [](int x, int y) { return !(x == 5 && y == 5); });
  EXPECT_TRUE(image.IsBlank(0, 50));
  Page(image, 10, 10, pf24bit, [](int x, int y) { return !(x == 4 && y == 4); });
  EXPECT_FALSE(image.IsBlank(0, 50));
}

TEST(NvBitmapBlankTest, DarkPagesAndLargeTolerances) {
  TnvBitmap black;
  Page(black, 10, 10, pf24bit, [](int, int) { return true; });
  EXPECT_TRUE(black.IsBlank(1000000, 0));
  EXPECT_FALSE(black.IsBlank(999999, 0));
  EXPECT_TRUE(black.IsBlank(UINT32_MAX, 0));
  EXPECT_TRUE(black.IsBlank(UINT32_MAX, std::nan("")));
}

TEST(NvBitmapBlankTest, TwoColourPalettes) {
  // White at index 0: a set bit is the dark one.
  TnvBitmap reversed;
  TBMPImage b;
  b.SetPixelFormat(pf1bit);
  b.SetSize(8, 2);
  b.SetColorTable(std::vector<TRGBQuad>{RGBQuad(255, 255, 255), RGBQuad(200, 0, 0)});
  for (int y = 0; y < 2; ++y) b.ScanLine(y)[0] = 0;
  reversed.Assign(b);
  EXPECT_TRUE(reversed.IsBlank(0, 0));
  reversed.ScanLine(1)[0] = 0x01;
  EXPECT_FALSE(reversed.IsBlank(0, 0));

  // No white entry: never blank.
  TnvBitmap none;
  nvtest::Indexed(none, 4, 4, pf1bit, {RGBQuad(254, 255, 255), RGBQuad(0, 0, 0)});
  EXPECT_FALSE(none.IsBlank(1000000, 0));

  TnvBitmap wide;
  TBitmap b32(2, 2, pf32bit);
  wide.Assign(b32);
  EXPECT_FALSE(wide.IsBlank(1000000, 0));
}

}  // namespace nvdeskew

// Filters and adjustments of the general-purpose bitmap. Expected pixels are worked out by hand
// from the kernels, steps and blends the operations are defined by.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "imageprocs/nv_bitmap.h"
#include "tests/imageprocs/nv_bitmap_testing.h"

namespace nvfilters {

using namespace vl;
using nvtest::Draw;
using nvtest::PixelRgb;
using nvtest::Rgb;

// A 24-bit image of one row of the given pixels.
void Row24(TnvBitmap& image, const std::vector<Rgb>& pixels) {
  TBMPImage b;
  // Height one: entry x of the vector becomes column x of row 0, so the tests below name a pixel
  // by its place in the list.
  b.SetSize(int(pixels.size()), 1);
  for (size_t x = 0; x < pixels.size(); ++x)
    b.SetPixelColor(int(x), 0, RGBColor(uint8_t(pixels[x].r), uint8_t(pixels[x].g), uint8_t(pixels[x].b)));
  image.Assign(b);
}

TEST(NvBitmapAdjustTest, BrightnessStepsAndResultCodes) {
  // Each case adjusts one fresh pixel (100, 150, 200). The cases show amBright moving every chosen
  // channel by (value − 50) × 128 / 50: 75 gives +64, 0 gives −128 and 100 gives +128, with
  // results held within 0..255. amBrightAlt adds the value itself, so −30 takes red from 100 to
  // 70.
  struct Case {
    int value;
    TAdjustMethod method;
    bool red, green, blue;
    // 0 on success. The table expects 3 for 101 under amBright and −1 under amContrast, and 2 for
    // an unknown method, and the pixel is left as it was in each of those cases.
    int result;
    Rgb expected;  // from (100, 150, 200)
  } cases[] = {
      {50, amBright, true, true, true, 0, {100, 150, 200}},   // no step
      {75, amBright, true, true, true, 0, {164, 214, 255}},   // 64 lighter, held at 255
      {0, amBright, true, true, true, 0, {0, 22, 72}},        // 128 darker, held at 0
      {100, amBright, true, false, false, 0, {228, 150, 200}},  // red only
      {101, amBright, true, true, true, 3, {100, 150, 200}},
      {-1, amContrast, true, true, true, 3, {100, 150, 200}},
      {-30, amBrightAlt, true, true, true, 0, {70, 120, 170}},
      {30, amBrightAlt, false, false, true, 0, {100, 150, 230}},
      {256 + 10, amBrightAlt, true, true, true, 0, {110, 160, 210}},  // only the low byte counts
      {50, TAdjustMethod(7), true, true, true, 2, {100, 150, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " method " << int(c.method));
    // A fresh image for each case, so one case's adjustment never carries into the next.
    TnvBitmap image;
    Row24(image, {{100, 150, 200}});
    EXPECT_EQ(image.Adjust(c.value, c.red, c.green, c.blue, c.method), c.result);
    EXPECT_EQ(PixelRgb(image, 0, 0), c.expected);
  }
}

TEST(NvBitmapAdjustTest, GreyImagesAdjustEveryChannelAndKeepTheirIndices) {
  TnvBitmap image;
  std::vector<TRGBQuad> greys;
  for (int i = 0; i < 256; ++i) greys.push_back(RGBQuad(uint8_t(i), uint8_t(i), uint8_t(i)));
  nvtest::Indexed(image, 2, 1, pf8bit, greys);
  // Pixel 1 takes index 100. Pixel 0 is expected to read the grey at index 0, which is why it ends
  // at 0 + 64.
  SetPixelIndex(image.ScanLine(0), 1, pf8bit, 100);
  // The test expects the full ramp to be classed as cf256Grayscale. ASSERT stops the test if it is
  // not, since the checks below rely on that path.
  ASSERT_EQ(image.ColorFormat(), cf256Grayscale);
  // Red alone asked for: a grey image still stays grey, 64 lighter.
  EXPECT_EQ(image.Adjust(75, true, false, false, amBright), 0);
  // The index stays at 100 while its colour moves from 100 to 164, so the adjustment lands in the
  // palette and not in the pixel data. That is also why asking for red alone still changes every
  // channel.
  EXPECT_EQ(GetPixelIndex(image.ScanLine(0), 1, pf8bit), 100);
  EXPECT_EQ(PixelRgb(image, 1, 0), (Rgb{164, 164, 164}));
  EXPECT_EQ(PixelRgb(image, 0, 0), (Rgb{64, 64, 64}));
}

TEST(NvBitmapAdjustTest, BlackAndWhiteImagesKeepEvenTheirAlpha) {
  TnvBitmap image;
  nvtest::Indexed(image, 2, 2, pf1bit, {RGBQuad(0, 0, 0), RGBQuad(255, 255, 255)});
  ASSERT_EQ(image.ColorFormat(), cfMonoBW);
  nvtest::GiveAlpha(image, 7);
  // 101 is out of range, yet the two-colour image answers 0 where the colour image below answers
  // 3, and its alpha channel is kept.
  EXPECT_EQ(image.Adjust(101, true, true, true, amBright), 0);
  EXPECT_EQ(image.Alpha().TransparencyType(), ttAlpha);

  // Any other image ends with its alpha channel flattened and gone, even when refused.
  TnvBitmap colour;
  Row24(colour, {{10, 20, 30}});
  nvtest::GiveAlpha(colour, 0);
  colour.SetBackgroundColor(RGBColor(1, 2, 3));
  EXPECT_EQ(colour.Adjust(101, true, true, true, amBright), 3);
  EXPECT_EQ(colour.Alpha().TransparencyType(), ttNone);
  // With alpha 0, the pixel flattens wholly onto the background colour, replacing (10, 20, 30)
  // with (1, 2, 3).
  EXPECT_EQ(PixelRgb(colour, 0, 0), (Rgb{1, 2, 3}));
}

TEST(NvBitmapAdjustTest, OnlySelectedPixelsChange) {
  TnvBitmap image;
  Draw(image, {"....", "...."});
  // The rectangle covers columns 1 and 2 of both rows. UseSelection then asks Adjust to keep to
  // it.
  image.SelectRectangle(1, 0, 2, 1);
  image.SetUseSelection(true);
  // Value 0 darkens by 128, so white 255 becomes 127 inside the rectangle only. Picture shows that
  // grey as '?'.
  EXPECT_EQ(image.Adjust(0, true, true, true, amBright), 0);
  EXPECT_EQ(nvtest::Picture(image), (std::vector<std::string>{".??.", ".??."}));
  EXPECT_EQ(PixelRgb(image, 1, 1), (Rgb{127, 127, 127}));
}

TEST(NvBitmapKernelTest, AmountsOutsideOneToTenAndOtherFormatsAreRefused) {
  TnvBitmap image;
  Draw(image, {"#.", ".#"});
  EXPECT_EQ(image.Sharpen(0), 2);
  EXPECT_EQ(image.Blur(11), 2);
  EXPECT_EQ(nvtest::Picture(image), (std::vector<std::string>{"#.", ".#"}));
  TnvBitmap grey;
  nvtest::Indexed(grey, 3, 3, pf8bit, {});
  EXPECT_EQ(grey.Sharpen(5), 1);
  // The kernel is zero-initialised and then given a centre weight of 1, which makes it an identity
  // kernel. Only the 8-bit indexed format can explain the 1 that ApplyKernel returns, just as it
  // explains Sharpen(5), whose amount is in range.
  TConvolutionKernel k{};
  k[1][1] = 1;
  EXPECT_EQ(TnvBitmapProbe::ApplyKernel(grey, k), 1);
}

TEST(NvBitmapKernelTest, SharpenTenWeighsTheCentreFiveAgainstFourNeighbours) {
  // Blue channel values; red and green stay 0.
  const int in[3][3] = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
  // Only blue carries values, so the checks read .b. Red and green start at 0 and the sums for
  // them stay 0.
  TBMPImage b;
  b.SetSize(3, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) b.SetPixelColor(x, y, RGBColor(0, 0, uint8_t(in[y][x])));
  TnvBitmap image;
  image.Assign(b);
  EXPECT_EQ(image.Sharpen(10), 0);
  // Centre: 5 x 50 - (20 + 40 + 60 + 80), divided by 1. Corner (0, 0): 5 x 10 - 20 - 40 over
  // the weights present, 5 - 1 - 1 = 3: -10 / 3 = -3, held at 0. Edge (1, 0): 5 x 20 - 10 - 30
  // - 50 = 10 over 2 = 5. Corner (2, 2): (450 - 60 - 80) / 3 = 103.
  EXPECT_EQ(PixelRgb(image, 1, 1).b, 50);
  EXPECT_EQ(PixelRgb(image, 0, 0).b, 0);
  // An edge pixel lacks one of the four neighbours, so its divisor is 5 − 3 = 2. A corner lacks
  // two, so its divisor is 3.
  EXPECT_EQ(PixelRgb(image, 1, 0).b, 5);
  EXPECT_EQ(PixelRgb(image, 2, 2).b, 103);
}

TEST(NvBitmapKernelTest, BlurReadsUnselectedNeighboursButWritesSelectedPixelsOnly) {
  TnvBitmap image;
  Draw(image, {"...", ".#.", "..."});
  // Only pixel (0, 0) is selected, and the black centre is still read as one of its neighbours.
  image.SelectRectangle(0, 0, 0, 0);
  image.SetUseSelection(true);
  EXPECT_EQ(image.Blur(1), 0);
  // Blur(1): neighbours 1, centre 19. Pixel (0, 0) with its three neighbours, one of them black:
  // (19 + 1 + 1) x 255 / 22 = 243. The black centre is not selected and stays.
  EXPECT_EQ(PixelRgb(image, 0, 0), (Rgb{243, 243, 243}));
  EXPECT_EQ(PixelRgb(image, 1, 1), (Rgb{0, 0, 0}));
  // (2, 2) also touches the black centre, but since it is not selected it keeps its white.
  EXPECT_EQ(PixelRgb(image, 2, 2), (Rgb{255, 255, 255}));
}

TEST(NvBitmapDespeckleTest, SpecksInsideAOneColouredFrame) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    // tol is the largest speck, in pixels, that is removed. A 3 × 3 block of 9 goes at 9 and stays
    // at 8, and two stacked pixels stay at tolerance 1.
    int tol;
    std::vector<std::string> expected;
  } cases[] = {
      {"one pixel", {"......", "......", "..#...", "......", "......"}, 1,
       {"......", "......", "......", "......", "......"}},
      {"block, tolerance 9", {"......", ".###..", ".###..", ".###..", "......"}, 9,
       {"......", "......", "......", "......", "......"}},
      {"block, tolerance 8", {"......", ".###..", ".###..", ".###..", "......"}, 8,
       {"......", ".###..", ".###..", ".###..", "......"}},
      {"tolerance below 1 counts as 1", {"......", "......", "..#...", "......", "......"}, -5,
       {"......", "......", "......", "......", "......"}},
      {"two pixels need tolerance 2", {"......", "..#...", "..#...", "......", "......"}, 1,
       {"......", "..#...", "..#...", "......", "......"}},
      {"an open frame", {"......", "......", "..#...", "......", "...#.."}, 9,
       {"......", "......", "..#...", "......", "...#.."}},
      {"five by five is never changed", {".....", ".....", "..#..", ".....", "....."}, 9,
       {".....", ".....", "..#..", ".....", "....."}},
      {"four rows", {"......", "..#...", "......", "......"}, 9, {"......", "..#...", "......", "......"}},
  };
  // The 6 × 5 pages are changed, while the 5 × 5 and 6 × 4 pages come back exactly as drawn.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TnvBitmap image;
    Draw(image, c.rows);
    image.Despeckle(c.tol);
    EXPECT_EQ(nvtest::Picture(image), c.expected);
  }
}

TEST(NvBitmapDespeckleTest, ComparesPaletteIndicesOfIndexedImages) {
  TnvBitmap image;
  // Two entries of the same colour still differ as indices.
  nvtest::Indexed(image, 6, 5, pf4bit, {RGBQuad(9, 9, 9), RGBQuad(200, 0, 0), RGBQuad(9, 9, 9)});
  SetPixelIndex(image.ScanLine(2), 2, pf4bit, 1);
  SetPixelIndex(image.ScanLine(2), 3, pf4bit, 2);
  // Indices 1 and 2 differ from the surrounding index 0 and together make a two-pixel speck, even
  // though index 2 has the same colour as index 0. Tolerance 2 sets both back to the frame's index
  // 0.
  image.Despeckle(2);
  EXPECT_EQ(GetPixelIndex(image.ScanLine(2), 2, pf4bit), 0);
  EXPECT_EQ(GetPixelIndex(image.ScanLine(2), 3, pf4bit), 0);
}

TEST(NvBitmapInvertTest, TwoColourImagesSwapTheirColours) {
  TnvBitmap image;
  nvtest::Indexed(image, 9, 1, pf1bit, {RGBQuad(255, 0, 0), RGBQuad(0, 0, 255)});
  // Nine pixels put the ninth into a second byte of the 1-bit row, so the check crosses a byte
  // boundary.
  SetPixelIndex(image.ScanLine(0), 8, pf1bit, 1);
  image.Invert();
  // The two colours trade places instead of each being negated: red (255, 0, 0) negated would have
  // become cyan, not blue.
  for (int x = 0; x < 8; ++x) EXPECT_EQ(image.PixelColor(x, 0), RGBColor(0, 0, 255)) << x;
  EXPECT_EQ(image.PixelColor(8, 0), RGBColor(255, 0, 0));
}

TEST(NvBitmapInvertTest, PalettesAndTrueColourAndTheAlphaChannel) {
  TnvBitmap indexed;
  nvtest::Indexed(indexed, 2, 1, pf8bit, {RGBQuad(10, 20, 30)});
  indexed.Invert();
  EXPECT_EQ(PixelRgb(indexed, 0, 0), (Rgb{245, 235, 225}));
  // The index stays 0. The palette entry itself is inverted, 255 − 10 = 245 and so on.
  EXPECT_EQ(GetPixelIndex(indexed.ScanLine(0), 0, pf8bit), 0);

  TnvBitmap colour;
  Row24(colour, {{10, 20, 30}, {255, 0, 128}});
  colour.SelectRectangle(0, 0, 0, 0);
  colour.SetUseSelection(true);  // not consulted
  nvtest::GiveAlpha(colour, 255);
  colour.Invert();
  EXPECT_EQ(PixelRgb(colour, 0, 0), (Rgb{245, 235, 225}));
  EXPECT_EQ(PixelRgb(colour, 1, 0), (Rgb{0, 255, 127}));
  // 255 − 128 = 127 for the second pixel, and the alpha channel given above is gone after Invert.
  EXPECT_EQ(colour.Alpha().TransparencyType(), ttNone);
}

TEST(NvBitmapHLSTest, LightnessDownToBlack) {
  TnvBitmap image;
  Row24(image, {{10, 200, 30}});
  // Lightness −100, the second argument in hue, lightness, saturation order, takes this green to
  // black.
  image.HLSAdjust(0, -100, 0);
  EXPECT_EQ(PixelRgb(image, 0, 0), (Rgb{0, 0, 0}));
}

TEST(NvBitmapWatermarkTest, BlendsAndHoldsChannelsWithinRange) {
  struct Case {
    // transVal is the percentage of this image that is kept. Each channel is image × t / 100 +
    // mark × (100 − t) / 100, plus 0.5, truncated and held within 0..255. For example, t = 20
    // gives green 100 × 0.2 + 51 × 0.8 + 0.5 = 61.3, which becomes 61.
    double transVal;
    Rgb expected;  // this image (200, 100, 0) under the mark (0, 51, 255)
  } const cases[] = {
      {100, {200, 100, 0}},
      {0, {0, 51, 255}},
      {50, {100, 76, 128}},   // 100 + 0.5; 75.5 + 0.5; 127.5 + 0.5
      {20, {40, 61, 204}},    // 40 + 0.5; 20 + 40.8 + 0.5; 204 + 0.5
      {200, {255, 149, 0}},   // 400.5, 149.5, -254.5: held at 255 and 0
      {-100, {0, 2, 255}},    // -199.5, 2.5, 510.5
      {std::numeric_limits<double>::quiet_NaN(), {200, 100, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.transVal);
    TnvBitmap image, mark;
    Row24(image, {{200, 100, 0}});
    Row24(mark, {{0, 51, 255}});
    EXPECT_EQ(image.WatermarkNewIC(mark, false, 0, c.transVal, wmSingle, 0, 0), 0);
    // A NaN transVal leaves the pixel as the case with 100 does.
    EXPECT_EQ(PixelRgb(image, 0, 0), c.expected);
  }
}

TEST(NvBitmapWatermarkTest, Placements) {
  // A mark of two columns, red then blue, put in fully: 'r' and 'b' show where each lands.
  struct Case {
    TWMStyle style;
    int x, y;
    std::vector<std::string> expected;
  } cases[] = {
      {wmSingle, 1, 1, {".....", ".rb..", "....."}},
      {wmSingle, -1, 0, {"b....", ".....", "....."}},
      {wmSingle, 4, 2, {".....", ".....", "....r"}},
      {wmCentre, 0, 0, {".....", ".rb..", "....."}},  // (5 - 2) div 2, (3 - 1) div 2
      {wmTile, 3, 3, {"rbrbr", "rbrbr", "rbrbr"}},
      // Each band of one row carries on after 5 columns: the second starts with column 1.
      {wmWrap, 0, 0, {"rbrbr", "brbrb", "rbrbr"}},
  };
  const TColor red = RGBColor(255, 0, 0), blue = RGBColor(0, 0, 255);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.style) << " at " << c.x << ", " << c.y);
    TnvBitmap image, mark;
    Draw(image, {".....", ".....", "....."});
    Draw(mark, {"rb"}, {{'r', red}, {'b', blue}});
    // transVal 0 puts the mark in fully, so landed pixels read back exactly red or blue. Anything
    // else reads as '.'.
    EXPECT_EQ(image.WatermarkNewIC(mark, false, 0, 0, c.style, c.x, c.y), 0);
    std::vector<std::string> got;
    for (int y = 0; y < 3; ++y) {
      std::string row;
      for (int x = 0; x < 5; ++x) {
        const TColor p = image.PixelColor(x, y);
        row += p == red ? 'r' : p == blue ? 'b' : '.';
      }
      got.push_back(row);
    }
    EXPECT_EQ(got, c.expected);
  }
}

TEST(NvBitmapWatermarkTest, TransparentColourAndRefusals) {
  TnvBitmap image, mark;
  Row24(image, {{1, 2, 3}, {4, 5, 6}});
  Row24(mark, {{9, 9, 9}, {7, 7, 7}});
  // Mark pixels equal to the transparent colour (9, 9, 9) are skipped, so only the second pixel
  // takes the mark.
  EXPECT_EQ(image.WatermarkNewIC(mark, true, RGBColor(9, 9, 9), 0, wmSingle, 0, 0), 0);
  EXPECT_EQ(PixelRgb(image, 0, 0), (Rgb{1, 2, 3}));
  EXPECT_EQ(PixelRgb(image, 1, 0), (Rgb{7, 7, 7}));

  TnvBitmap empty;
  // An empty mark gives 2 and leaves the image as the previous call left it.
  EXPECT_EQ(image.WatermarkNewIC(empty, false, 0, 0, wmTile, 0, 0), 2);
  EXPECT_EQ(PixelRgb(image, 1, 0), (Rgb{7, 7, 7}));

  TnvBitmap unclassified;
  TBitmap plain(2, 1);
  unclassified.Assign(plain);  // a plain bitmap leaves the colour format unset
  EXPECT_EQ(unclassified.WatermarkNewIC(mark, false, 0, 0, wmSingle, 0, 0), 1);
  // The refused image keeps its pixel as the plain bitmap had it.
  EXPECT_EQ(PixelRgb(unclassified, 0, 0), (Rgb{255, 255, 255}));
}

TEST(NvBitmapWatermarkTest, BlackAndWhiteStaysTwoColours) {
  TnvBitmap image, mark;
  nvtest::Indexed(image, 3, 1, pf1bit, {RGBQuad(0, 0, 0), RGBQuad(255, 255, 255)});
  // Grey 150 half over black: 0.5 x 0 + 0.5 x 150 + 0.5 = 75.5 -> black; grey 200 over black: 100
  // -> black; grey 200 fully in: 200 -> white.
  Row24(mark, {{150, 150, 150}, {200, 200, 200}, {200, 200, 200}});
  EXPECT_EQ(image.WatermarkNewIC(mark, false, 0, 50, wmSingle, 0, 0), 0);
  // The blend leaves the image at 1 bit, with each result going to black or white.
  EXPECT_EQ(image.PixelFormat(), pf1bit);
  EXPECT_EQ(GetPixelIndex(image.ScanLine(0), 0, pf1bit), 0);
  EXPECT_EQ(GetPixelIndex(image.ScanLine(0), 1, pf1bit), 0);
  // The second call blends fully (transVal 0) on top of the first result. Grey 200 then lands
  // whole on pixel 2 and turns it white, index 1.
  EXPECT_EQ(image.WatermarkNewIC(mark, false, 0, 0, wmSingle, 0, 0), 0);
  EXPECT_EQ(GetPixelIndex(image.ScanLine(0), 2, pf1bit), 1);
}

TEST(NvBitmapWatermarkTest, IndexedImagesReturnToTheirColourFormat) {
  TnvBitmap image, mark;
  std::vector<TRGBQuad> greys;
  for (int i = 0; i < 16; ++i) greys.push_back(RGBQuad(uint8_t(i * 17), uint8_t(i * 17), uint8_t(i * 17)));
  nvtest::Indexed(image, 2, 2, pf4bit, greys);
  ASSERT_EQ(image.ColorFormat(), cf16Grayscale);
  Row24(mark, {{255, 255, 255}});
  // Placed at (1, 1), the single white mark pixel covers only the bottom-right pixel, and (0, 0)
  // keeps black.
  EXPECT_EQ(image.WatermarkNewIC(mark, false, 0, 0, wmSingle, 1, 1), 0);
  EXPECT_EQ(image.PixelFormat(), pf4bit);
  // Both the 4-bit format and the cf16Grayscale class come back after the blend.
  EXPECT_EQ(image.ColorFormat(), cf16Grayscale);
  EXPECT_EQ(image.PixelColor(1, 1), RGBColor(255, 255, 255));
  EXPECT_EQ(image.PixelColor(0, 0), RGBColor(0, 0, 0));
}

TEST(NvBitmapColourCountTest, CountsPixelsOfEveryEntryOfTheColour) {
  TnvBitmap indexed;
  nvtest::Indexed(indexed, 4, 1, pf4bit, {RGBQuad(1, 2, 3), RGBQuad(9, 9, 9), RGBQuad(1, 2, 3)});
  SetPixelIndex(indexed.ScanLine(0), 1, pf4bit, 1);
  SetPixelIndex(indexed.ScanLine(0), 2, pf4bit, 2);
  // Entries 0 and 2 share (1, 2, 3). Pixels 0, 2 and 3 hold indices 0, 2 and 0, so all three
  // count.
  EXPECT_EQ(TnvBitmapProbe::GetColorCount(indexed, RGBColor(1, 2, 3)), 3);
  EXPECT_EQ(TnvBitmapProbe::GetColorCount(indexed, RGBColor(9, 9, 9)), 1);

  TnvBitmap colour;
  Row24(colour, {{1, 2, 3}, {3, 2, 1}, {1, 2, 3}});
  // True colour counts exact matches only, so (3, 2, 1) is a different colour from (1, 2, 3).
  EXPECT_EQ(TnvBitmapProbe::GetColorCount(colour, RGBColor(1, 2, 3)), 2);
  EXPECT_EQ(TnvBitmapProbe::GetColorCount(colour, RGBColor(3, 2, 1)), 1);
  // A colour that is absent gives a count of 0 and not an error code.
  EXPECT_EQ(TnvBitmapProbe::GetColorCount(colour, RGBColor(0, 0, 0)), 0);
}

}  // namespace nvfilters

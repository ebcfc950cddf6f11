#include "imageprocs/two_level.h"

#include <gtest/gtest.h>

#include "platform/graphics/palette.h"
#include "tests/imageprocs/colour_testing.h"

using namespace vl;

namespace {

// Colours with the sum of red, green and blue each gives, and what a threshold of 127 (3 x 127 =
// 381) makes of them, directly and through the nearest of the 16 standard colours.
const struct {
  TColor colour;
  bool white;
  bool whiteThroughSixteen;
} kColours[] = {
    {RGBColor(127, 127, 127), false, true},   // 381; grey (128, 128, 128) is nearest: 384
    {RGBColor(128, 127, 127), true, true},    // 382
    {RGBColor(200, 0, 182), true, false},     // 382; fuchsia (255, 0, 255) is 510 but purple
                                              // (128, 0, 128) nearer: 72^2 + 54^2 < 55^2 + 73^2
    {RGBColor(170, 170, 50), true, false},    // 390; olive (128, 128, 0): 256
    {RGBColor(100, 140, 140), false, true},   // 380; grey: 384
    {RGBColor(0, 0, 0), false, false},
    {RGBColor(255, 255, 255), true, true},
};

std::vector<int> Expected(bool sixteen) {
  std::vector<int> v;
  for (const auto& c : kColours) v.push_back((sixteen ? c.whiteThroughSixteen : c.white) ? 1 : 0);
  return v;
}

}  // namespace

TEST(BlackAndWhite, EveryPixelAgainstTheThresholdWithOrWithoutTheSixteenColours) {
  const int n = int(std::size(kColours));
  std::vector<TColor> row;
  std::vector<int> indices;
  for (int i = 0; i < n; ++i) {
    row.push_back(kColours[i].colour);
    indices.push_back(i);
  }
  TBitmap rgb = vltest::Bitmap24({row});
  TBitmap rgba = rgb;
  rgba.SetPixelFormat(pf32bit);
  const TBitmap sources[] = {rgb, rgba, vltest::Indexed(pf8bit, row, {indices}), vltest::Indexed(pf4bit, row, {indices})};
  for (const TBitmap& source : sources) {
    for (bool sixteen : {false, true}) {
      SCOPED_TRACE(std::to_string(int(source.PixelFormat())) + (sixteen ? " through sixteen" : ""));
      const TBitmap bw = BlackAndWhiteAt(source, 127, sixteen);
      ASSERT_EQ(bw.PixelFormat(), pf1bit);
      ASSERT_EQ(bw.Width(), n);
      ASSERT_EQ(bw.Height(), 1);
      EXPECT_EQ(vltest::PaletteColours(bw), (std::vector<TColor>{clBlack, clWhite}));
      EXPECT_EQ(vltest::Indexes(bw), Expected(sixteen));
    }
  }
}

TEST(BlackAndWhite, OneBitSourcesTakeTheirPaletteColours) {
  // Entry 0 light (390), entry 1 dark (120): the picture's pixels change places.
  const TBitmap source = vltest::Indexed(pf1bit, {RGBColor(170, 170, 50), RGBColor(40, 40, 40)}, {{0, 1, 1}, {1, 0, 0}});
  EXPECT_EQ(vltest::Indexes(BlackAndWhiteAt(source, 127, false)), (std::vector<int>{1, 0, 0, 0, 1, 1}));
  // Through the sixteen colours the light entry is olive, dark too.
  EXPECT_EQ(vltest::Indexes(BlackAndWhiteAt(source, 127, true)), (std::vector<int>{0, 0, 0, 0, 0, 0}));
}

TEST(BlackAndWhite, TheThresholdIsTheMeanOfTheThreeComponents) {
  const TBitmap source = vltest::Bitmap24({{RGBColor(0, 0, 1), RGBColor(10, 10, 10), RGBColor(255, 255, 254), clWhite}});
  const struct {
    int threshold;
    std::vector<int> expected;
  } cases[] = {{0, {1, 1, 1, 1}}, {10, {0, 0, 1, 1}}, {254, {0, 0, 1, 1}}, {255, {0, 0, 0, 0}}};
  for (const auto& c : cases) EXPECT_EQ(vltest::Indexes(BlackAndWhiteAt(source, c.threshold, false)), c.expected) << c.threshold;
}

TEST(BlackAndWhite, PaddingBitsStayWhiteAndRowsStayApart) {
  // Three black pixels in a row of one byte: the five bits after them are set; rows of 9 and 17
  // pixels keep their own bytes.
  const TBitmap black = BlackAndWhiteAt(TBitmap(3, 2, pf24bit), 255, false);
  EXPECT_EQ(black.ScanLine(0)[0], 0x1F);
  EXPECT_EQ(black.ScanLine(1)[0], 0x1F);
  for (int width : {9, 17}) {
    std::vector<std::vector<TColor>> rows(3, std::vector<TColor>(size_t(width), clBlack));
    rows[1][size_t(width) - 1] = clWhite;
    const TBitmap bw = BlackAndWhiteAt(vltest::Bitmap24(rows), 127, false);
    std::vector<int> expected(size_t(3 * width), 0);
    expected[size_t(2 * width - 1)] = 1;
    EXPECT_EQ(vltest::Indexes(bw), expected) << width;
  }
}

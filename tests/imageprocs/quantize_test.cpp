#include "imageprocs/quantize.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "imageprocs/messages.h"
#include "platform/core/exceptions.h"
#include "tests/imageprocs/colour_testing.h"
#include "tests/imageprocs/imageprocs_testing.h"

using namespace vl;
using vltest::Bitmap24;

namespace {

constexpr TColor kSentinel = 0x123456;

// The table after quantising, with the entries the quantiser did not write left as kSentinel.
std::vector<TColor> Quantise(const TBitmap& b, int maxColors, int colorBits, int* count = nullptr) {
  TColorQuantizer q(maxColors, colorBits);
  EXPECT_TRUE(q.ProcessImage(b));
  TRGBQuadArray table;
  table.fill(ColorToQuad(kSentinel));
  q.GetColorTable(table);
  if (count) *count = q.ColorCount();
  std::vector<TColor> colours;
  for (const auto& e : table) colours.push_back(QuadToColor(e));
  while (!colours.empty() && colours.back() == kSentinel) colours.pop_back();
  return colours;
}

}  // namespace

TEST(ColorQuantizer, DistinctColoursComeBackInTreeOrder) {
  // Child index = red bit * 4 + green bit * 2 + blue bit: blue (1) before green (2) before red (4).
  const TColor red = RGBColor(255, 0, 0), green = RGBColor(0, 255, 0), blue = RGBColor(0, 0, 255);
  int count = 0;
  EXPECT_EQ(Quantise(Bitmap24({{red, green, blue, red}}), 16, 8, &count), (std::vector<TColor>{blue, green, red}));
  EXPECT_EQ(count, 3);
}

TEST(ColorQuantizer, DepthDecidesWhichColoursShareALeaf) {
  // Two colours differing in the lowest bit of red: apart at depth 8, one leaf at depth 4 whose
  // colour is the average weighted by pixel counts, rounded halves to even.
  const TColor a = RGBColor(100, 7, 9), b = RGBColor(101, 7, 9);
  struct Case {
    std::vector<TColor> pixels;
    int bits;
    std::vector<TColor> table;
  } cases[] = {
      {{a, b}, 8, {a, b}},
      {{a, b}, 4, {RGBColor(100, 7, 9)}},          // 100.5 rounds to the even 100
      {{b, b, a}, 4, {RGBColor(101, 7, 9)}},       // 100.67
      {{RGBColor(103, 7, 9), RGBColor(102, 7, 9)}, 4, {RGBColor(102, 7, 9)}},  // 102.5
      {{RGBColor(1, 2, 3), RGBColor(2, 2, 4)}, 1, {RGBColor(2, 2, 4)}},        // 1.5, 3.5
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    EXPECT_EQ(Quantise(Bitmap24({c.pixels}), 16, c.bits), c.table);
  }
}

TEST(ColorQuantizer, OneColourTooManyFoldsTheDeepestNodeCreatedLast) {
  // Depth 4: colours 0..14 each under their own level-3 node; colours 15 and 16 share one and
  // differ in the fourth bit of red. The 17th leaf folds that node, created last.
  std::vector<TColor> row;
  for (int i = 0; i < 15; ++i) row.push_back(RGBColor(uint8_t(i % 8 * 32), uint8_t(i / 8 * 32), 0));
  row.push_back(RGBColor(0, 64, 0));
  row.push_back(RGBColor(16, 64, 0));
  int count = 0;
  const auto table = Quantise(Bitmap24({row}), 16, 4, &count);
  EXPECT_EQ(count, 16);
  ASSERT_EQ(table.size(), 16u);
  for (int i = 0; i < 15; ++i) EXPECT_NE(std::find(table.begin(), table.end(), row[i]), table.end()) << i;
  EXPECT_NE(std::find(table.begin(), table.end(), RGBColor(8, 64, 0)), table.end());
}

TEST(ColorQuantizer, PixelsGoInBottomRowFirst) {
  // P and Q share a level-7 node, as do R and S. With three colours allowed, the fourth leaf folds
  // the pair whose node was created last: reading bottom-up (S, R, Q, P) that is P and Q.
  const TColor p = RGBColor(10, 10, 10), q = RGBColor(10, 10, 11), r = RGBColor(200, 10, 10), s = RGBColor(200, 10, 11);
  const auto table = Quantise(Bitmap24({{p}, {q}, {r}, {s}}), 3, 8);
  EXPECT_EQ(table, (std::vector<TColor>{RGBColor(10, 10, 10), r, s}));  // (10, 10, 10.5) rounds to 10
}

TEST(ColorQuantizer, ReadsEveryPixelFormat) {
  const TColor c1 = RGBColor(1, 2, 3), c2 = RGBColor(250, 128, 7);
  // A 24-bit image one pixel wide: rows of 3 bytes padded to 4.
  EXPECT_EQ(Quantise(Bitmap24({{c2}, {c1}, {c2}}), 256, 8), (std::vector<TColor>{c1, c2}));
  for (TPixelFormat pf : {pf1bit, pf4bit, pf8bit}) {
    SCOPED_TRACE(int(pf));
    const TBitmap b = vltest::Indexed(pf, {c2, c1}, {{0, 1, 1}, {1, 0, 1}});
    EXPECT_EQ(Quantise(b, 256, 8), (std::vector<TColor>{c1, c2}));
  }
  // 32 bits adds nothing: the table stays as the caller left it.
  int count = -1;
  TBitmap b32(3, 2, pf32bit);
  EXPECT_TRUE(Quantise(b32, 16, 4, &count).empty());
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(Quantise(TBitmap(), 16, 4, &count).empty());
}

TEST(ColorQuantizer, MaxColorsIsKeptForANoisyImage) {
  const TBitmap b = vltest::NoiseBitmap(97, 61, pf24bit);
  for (int maxColors : {1, 2, 16, 255, 256}) {
    SCOPED_TRACE(maxColors);
    int count = 0;
    const auto table = Quantise(b, maxColors, 8, &count);
    EXPECT_LE(count, maxColors);
    EXPECT_GE(count, 1);
    EXPECT_EQ(int(table.size()), count);
  }
}

TEST(ColorQuantizer, OutOfRangeSettingsRaiseAnAssertion) {
  for (auto [maxColors, bits] : {std::pair{16, 9}, {16, 0}, {0, 8}, {257, 8}, {-1, 4}}) {
    SCOPED_TRACE(bits);
    try {
      TColorQuantizer q(maxColors, bits);
      FAIL() << "no error";
    } catch (const EAssertionFailed& e) {
      EXPECT_EQ(e.Message().rfind(msg::kAssertionFailure, 0), 0u);
      EXPECT_NE(e.Message().find(u", line "), WideString::npos);
    }
  }
}

TEST(ColorQuantizer, ALeftOutColourTakesNoLeafAndIsCounted) {
  // Magenta between two colours: left out, the table holds the other two and the count says how
  // many pixels were passed over; a paletted image is read by its entries' colours alike.
  const TColor red = RGBColor(255, 0, 0), blue = RGBColor(0, 0, 255), magenta = RGBColor(255, 0, 255);
  const TBitmap pixels[] = {Bitmap24({{red, magenta, magenta, blue, magenta}}),
                            vltest::Indexed(pf4bit, {red, magenta, blue}, {{0, 1, 1, 2, 1}})};
  for (const TBitmap& b : pixels) {
    SCOPED_TRACE(int(b.PixelFormat()));
    TColorQuantizer q(16, 8);
    q.LeaveOut(0xFF00FF);
    q.ProcessImage(b);
    EXPECT_EQ(q.ColorCount(), 2);
    EXPECT_EQ(q.LeftOutPixels(), 3u);
    TRGBQuadArray table{};
    q.GetColorTable(table);
    EXPECT_EQ(QuadToColor(table[0]), blue);
    EXPECT_EQ(QuadToColor(table[1]), red);
  }
}

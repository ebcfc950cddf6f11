/*
 * Checks cropping and resizing of bitmaps against expectations built independently. Crops are
 * compared pixel by pixel with the source or with the background colour, plain resizes with direct
 * stretch calls, and resampled resizes with Chain, which repeats Resampled through a list of
 * sizes. The resize tests also check what ResizeBitmap leaves in its source, including when source
 * and dest are the same bitmap.
 */
#include "imageprocs/resize.h"

#include <gtest/gtest.h>

#include <climits>

#include "imageprocs/resample.h"
#include "platform/core/exceptions.h"
#include "platform/graphics/stretch.h"
#include "tests/imageprocs/imageprocs_testing.h"
#include "tests/platform/graphics/graphics_testing.h"

using namespace vl;

namespace {

// Fill colour for crop margins. The crop test reads its expected value back through a one-pixel
// bitmap with the same palette, because indexed formats may not hold it exactly.
constexpr TColor kBack = RGBColor(200, 10, 20);

// Resampling step by step through the sizes given, with one kernel.
TBitmap Chain(const TBitmap& source, std::initializer_list<std::pair<int, int>> sizes, int kernel) {
  TBitmap work = source;
  for (const auto& [w, h] : sizes)
    work = Resampled(work, w, h, ResampleKernels[size_t(kernel)].Filter, ResampleKernels[size_t(kernel)].Width);
  return work;
}

}  // namespace

TEST(Crop, CropsAndExtends) {
  struct Case {
    int x1, y1, x2, y2;
  } cases[] = {
      {1, 1, 3, 2},     // inside
      {-2, -2, 1, 1},   // extends up and left
      {2, 3, 9, 8},     // extends right and down
      {-3, 1, 12, 2},   // wider on both sides
      {-9, -9, -5, -5}, // entirely outside: background only
  };
  for (TPixelFormat pf : {pf1bit, pf4bit, pf8bit, pf24bit, pf32bit}) {
    const TBitmap source = vltest::NoiseBitmap(5, 6, pf);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << int(pf) << ": " << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2);
      TBitmap b = source;
      CropBitmap(b, c.x1, c.y1, c.x2, c.y2, kBack);
      // Corners are inclusive, so {-3, 1, 12, 2} gives 16 x 2.
      ASSERT_EQ(b.Width(), c.x2 - c.x1 + 1);
      ASSERT_EQ(b.Height(), c.y2 - c.y1 + 1);
      EXPECT_EQ(b.Palette(), source.Palette());
      TBitmap background(1, 1, pf);
      background.Palette();
      // The 1 x 1 bitmap shares the source palette, so reading kBack back from it gives the colour
      // a margin pixel of this format must show.
      background.SetColorTable(source.Palette());
      background.SetPixelColor(0, 0, kBack);
      for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
          const int sx = c.x1 + x, sy = c.y1 + y;
          // 5 and 6 are the noise bitmap's size; any other position lies in the margin.
          const bool inside = sx >= 0 && sy >= 0 && sx < 5 && sy < 6;
          ASSERT_EQ(b.PixelColor(x, y), inside ? source.PixelColor(sx, sy) : background.PixelColor(0, 0))
              << x << "," << y;
        }
    }
  }
}

TEST(Crop, LeavesTheImageAloneWhenTheCornersDoNotFit) {
  const TBitmap source = vltest::NoiseBitmap(4, 4, pf24bit);
  struct Case {
    int x1, y1, x2, y2;
  } cases[] = {{1, 1, 1, 3}, {1, 2, 3, 2}, {3, 1, 1, 3}, {4, 0, 6, 2}, {0, 4, 2, 6}};
  for (const Case& c : cases) {
    TBitmap b = source;
    CropBitmap(b, c.x1, c.y1, c.x2, c.y2, kBack);
    EXPECT_TRUE(vltest::SameBitmap(b, source));
  }
  // Too large a result is refused and loses nothing.
  TBitmap b = source;
  // INT_MIN to INT_MAX is a width that overflows int; the next call is refused because 100001 x
  // 100001 is too large.
  EXPECT_THROW(CropBitmap(b, INT_MIN, 0, INT_MAX, 2, kBack), EInvalidGraphic);
  EXPECT_THROW(CropBitmap(b, 0, 0, 100000, 100000, kBack), EInvalidGraphic);
  EXPECT_TRUE(vltest::SameBitmap(b, source));
}

TEST(Resize, WithoutResamplingKeepsTheFormat) {
  for (TPixelFormat pf : {pf1bit, pf4bit, pf8bit, pf24bit, pf32bit}) {
    SCOPED_TRACE(int(pf));
    TBitmap source = vltest::NoiseBitmap(9, 7, pf);
    const TBitmap before = source;
    TBitmap dest;
    // With resample false, filter 5 is ignored. 24-bit goes through HalftoneStretch and the other
    // formats through StretchCopy, and the source must stay as it was.
    ResizeBitmap(20, 3, dest, source, false, 5);
    TBitmap expected(20, 3, pf);
    expected.SetColorTable(before.Palette());
    if (pf == pf24bit)
      HalftoneStretch(expected, Rect(0, 0, 20, 3), before, Rect(0, 0, 9, 7));
    else
      StretchCopy(expected, Rect(0, 0, 20, 3), before, Rect(0, 0, 9, 7));
    EXPECT_TRUE(vltest::SameBitmap(dest, expected));
    EXPECT_TRUE(vltest::SameBitmap(source, before));
  }
}

TEST(Resize, ChoosesKernelAndSteps) {
  const TBitmap noise = vltest::NoiseBitmap(200, 100, pf8bit);
  struct Case {
    const char* name;
    int w, h;
    uint8_t filter;
    TBitmap expected;
    bool sourceConverted;
  } cases[] = {
      // Same whole-number shape, shrinking: 60 % steps, then straight to the size.
      {"steps", 20, 10, 3, Chain(noise, {{120, 60}, {72, 36}, {43, 22}, {26, 13}, {20, 10}}, 3), false},
      // Another shape: one pass.
      {"other shape", 20, 12, 3, Chain(noise, {{20, 12}}, 3), true},
      // Filter type 0 means "Triangle" and never steps; values above 6 count as 0.
      {"type 0", 20, 10, 0, Chain(noise, {{20, 10}}, 1), true},
      {"type 9", 20, 10, 9, Chain(noise, {{20, 10}}, 1), true},
      // Enlarging: one pass.
      {"enlarge", 300, 150, 6, Chain(noise, {{300, 150}}, 6), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // dest starts as a 3 x 3 1-bit bitmap, so the test sees it fully replaced.
    TBitmap source = noise, dest(3, 3, pf1bit);
    ResizeBitmap(c.w, c.h, dest, source, true, c.filter);
    EXPECT_TRUE(vltest::SameBitmap(dest, c.expected));
    // Only the stepped case leaves the 8-bit source unconverted; each one-pass case leaves it
    // 24-bit.
    EXPECT_EQ(source.PixelFormat(), c.sourceConverted ? pf24bit : pf8bit);
  }
  // The steps of 1000 x 500 to 100 x 50.
  const TBitmap big = vltest::NoiseBitmap(1000, 500, pf24bit);
  TBitmap source = big, dest;
  ResizeBitmap(100, 50, dest, source, true, 3);
  // Each step takes 60 % and rounds: 1000 x 500 to 600 x 300, 360 x 180, 216 x 108, then 129.6 x
  // 64.8 to 130 x 65. Another 60 % would fall below 100 x 50, so the last pass goes straight
  // there.
  EXPECT_TRUE(vltest::SameBitmap(dest, Chain(big, {{600, 300}, {360, 180}, {216, 108}, {130, 65}, {100, 50}}, 3)));
  // A 24-bit source is read in place by the first step and stays as it was.
  EXPECT_TRUE(vltest::SameBitmap(source, big));
  // Passing the same bitmap as source and dest must give the result that a separate dest got.
  ResizeBitmap(100, 50, source, source, true, 3);
  EXPECT_TRUE(vltest::SameBitmap(source, dest));
}

TEST(Resize, NothingToScaleGivesACopy) {
  const TBitmap noise = vltest::NoiseBitmap(6, 5, pf4bit);
  // A zero or negative target width or height means there is nothing to scale.
  for (const auto& [w, h] : {std::pair{0, 5}, std::pair{6, 0}, std::pair{-3, 4}}) {
    for (bool resample : {false, true}) {
      TBitmap source = noise, dest(2, 2, pf24bit);
      ResizeBitmap(w, h, dest, source, resample, 1);
      EXPECT_TRUE(vltest::SameBitmap(dest, noise));
      EXPECT_TRUE(vltest::SameBitmap(source, noise));
      ResizeBitmap(w, h, source, source, resample, 1);
      EXPECT_TRUE(vltest::SameBitmap(source, noise));
    }
  }
  // A source with no columns gives a copy even for a positive target size.
  TBitmap empty(0, 7, pf24bit), dest;
  ResizeBitmap(10, 10, dest, empty, true, 1);
  EXPECT_EQ(dest.Width(), 0);
  EXPECT_EQ(dest.Height(), 7);
  // The same bitmap as source and dest.
  TBitmap same = noise;
  ResizeBitmap(3, 2, same, same, true, 2);
  // 6 x 5 at 60 % rounds to 4 x 3. Another step would give 2 x 2, below 3 x 2, so the second pass
  // goes straight to the target.
  EXPECT_TRUE(vltest::SameBitmap(same, Chain(noise, {{4, 3}, {3, 2}}, 2)));
}

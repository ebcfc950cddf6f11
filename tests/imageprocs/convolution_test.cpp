#include "imageprocs/convolution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/imageprocs/imageprocs_testing.h"
#include "tests/imageprocs/scalar_models.h"
#include "tests/platform/graphics/graphics_testing.h"

using namespace vl;

namespace {

TBitmap Single(int value) {
  TBitmap b(5, 5, pf24bit);
  b.Canvas().FillRect(Rect(0, 0, 5, 5), clBlack);
  b.SetPixelColor(2, 2, RGBColor(uint8_t(value), uint8_t(value), uint8_t(value)));
  return b;
}

}  // namespace

TEST(Convolution, FollowsItsDefinition) {
  const TBitmap noise = vltest::NoiseBitmap(37, 11, pf24bit, 4);
  struct Area {
    int x1, y1, x2, y2;
    bool useRect;
  } areas[] = {{0, 0, 0, 0, false}, {2, 2, 3, 3, true}, {5, 0, 30, 10, true}, {4, 3, 4, 9, true},
               {0, 6, 36, 6, true}, {30, 8, 37, 11, true}};  // the last reaches one past the image
  for (int amount = 1; amount <= 10; ++amount)
    for (bool blur : {false, true})
      for (const Area& a : areas) {
        SCOPED_TRACE(testing::Message() << (blur ? "blur " : "sharpen ") << amount << " at " << a.x1 << "," << a.y1);
        TBitmap b = noise;
        const int r = blur ? BlurBitmap(amount, b, a.x1, a.y1, a.x2, a.y2, a.useRect)
                           : SharpenBitmap(amount, b, a.x1, a.y1, a.x2, a.y2, a.useRect);
        EXPECT_EQ(r, 0);
        const TConvolutionKernel kernel = vltest::TableKernel(blur, amount);
        const TBitmap expected = a.useRect ? vltest::ModelFilter(noise, kernel, a.x1, a.y1, std::min(a.x2, 36), std::min(a.y2, 10))
                                           : vltest::ModelFilter(noise, kernel, 0, 0, 36, 10);
        ASSERT_TRUE(vltest::SameBitmap(b, expected));
      }
  // Other kernels: too heavy for 16-bit sums (the exact wide road), weights summing to 0, to a
  // negative divisor and to the largest divisor of the vector road.
  const TConvolutionKernel kernels[] = {
      {{{-40, 90, -40}, {90, 300, 90}, {-40, 90, -40}}},
      {{{1, 1, 1}, {1, -8, 1}, {1, 1, 1}}},
      {{{1, 2, 1}, {2, -15, 2}, {1, 2, 1}}},
      {{{9, 9, 9}, {9, 55, 9}, {9, 9, 9}}},
  };
  for (const auto& kernel : kernels) {
    TBitmap b = noise;
    EXPECT_EQ(ApplyConvolution(kernel, b, 0, 0, 0, 0, false), 0);
    EXPECT_TRUE(vltest::SameBitmap(b, vltest::ModelFilter(noise, kernel, 0, 0, 36, 10)));
  }
}

TEST(Convolution, Kernels) {
  EXPECT_EQ(SharpenKernel(1), (TConvolutionKernel{{{0, -1, 0}, {-1, 14, -1}, {0, -1, 0}}}));
  EXPECT_EQ(BlurKernel(1), (TConvolutionKernel{{{1, 1, 1}, {1, 19, 1}, {1, 1, 1}}}));
  EXPECT_EQ(BlurKernel(8), (TConvolutionKernel{{{2, 2, 2}, {2, 5, 2}, {2, 2, 2}}}));
  for (int a = 1; a <= 10; ++a) {
    EXPECT_EQ(SharpenKernel(a), vltest::TableKernel(false, a)) << a;
    EXPECT_EQ(BlurKernel(a), vltest::TableKernel(true, a)) << a;
  }
}

TEST(Convolution, ResultCodesAndExamples) {
  const TBitmap noise = vltest::NoiseBitmap(6, 6, pf24bit);
  for (int amount : {0, 11, -5}) {
    TBitmap b = noise;
    EXPECT_EQ(SharpenBitmap(amount, b, 0, 0, 0, 0, false), 2);
    EXPECT_EQ(BlurBitmap(amount, b, 0, 0, 0, 0, false), 2);
    EXPECT_TRUE(vltest::SameBitmap(b, noise));
  }
  TBitmap wide = vltest::NoiseBitmap(6, 6, pf32bit);
  const TBitmap wideBefore = wide;
  EXPECT_EQ(SharpenBitmap(5, wide, 0, 0, 0, 0, false), 1);
  EXPECT_TRUE(vltest::SameBitmap(wide, wideBefore));

  // A uniform image stays as it is.
  TBitmap grey(7, 5, pf24bit);
  grey.Canvas().FillRect(Rect(0, 0, 7, 5), RGBColor(90, 130, 170));
  const TBitmap greyBefore = grey;
  for (int amount = 1; amount <= 10; ++amount) {
    SharpenBitmap(amount, grey, 0, 0, 0, 0, false);
    BlurBitmap(amount, grey, 0, 0, 0, 0, false);
  }
  EXPECT_TRUE(vltest::SameBitmap(grey, greyBefore));

  // Sharpen 10 of one bright pixel: it stays 255, its edge neighbours become 0.
  TBitmap s = Single(255);
  SharpenBitmap(10, s, 0, 0, 0, 0, false);
  EXPECT_EQ(s.PixelColor(2, 2), clWhite);
  EXPECT_EQ(s.PixelColor(2, 1), clBlack);
  // Blur 1: 19 x 255 div 27 = 179 and 255 div 27 = 9 around it.
  TBitmap b = Single(255);
  BlurBitmap(1, b, 0, 0, 0, 0, false);
  EXPECT_EQ(GetRValue(b.PixelColor(2, 2)), 179);
  EXPECT_EQ(GetRValue(b.PixelColor(1, 1)), 9);
  EXPECT_EQ(GetRValue(b.PixelColor(3, 2)), 9);
  // The top-left corner divides by 15 - A - 2.
  TBitmap corner(3, 3, pf24bit);
  corner.Canvas().FillRect(Rect(0, 0, 3, 3), RGBColor(0, 0, 0));
  corner.SetPixelColor(0, 0, RGBColor(100, 0, 0));
  SharpenBitmap(3, corner, 0, 0, 0, 0, false);
  EXPECT_EQ(GetRValue(corner.PixelColor(0, 0)), 12 * 100 / 10);
  // An area outside the image changes nothing.
  TBitmap outside = noise;
  EXPECT_EQ(BlurBitmap(3, outside, 6, 0, 9, 5, true), 0);
  EXPECT_TRUE(vltest::SameBitmap(outside, noise));
}

// The vector road divides by multiplying with the divisor's reciprocal in single precision, moving
// the product 1/256 away from zero and truncating. That is the integer division for every sum
// its kernels can make (at most 128 x 255 either way) and every divisor they can have.
TEST(Convolution, TheVectorRoadsQuotientIsTheIntegerDivision) {
  for (int d = -128; d <= 128; ++d) {
    if (d == 0) continue;
    const float reciprocal = 1.0f / float(d);
    for (int s = -128 * 255; s <= 128 * 255; ++s) {
      const float p = float(s) * reciprocal;
      const int q = int(p + std::copysign(1.0f / 256.0f, p));
      if (q != s / d) FAIL() << s << " / " << d << " gives " << q;
    }
  }
}

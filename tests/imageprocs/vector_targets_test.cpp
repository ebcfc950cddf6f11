// Every vector kernel of the image library on every instruction set that this machine runs and
// the build carries, the dispatch pointed at each in turn, against the plain models: the bytes
// must be the same on all of them.
#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <string>
#include <utility>
#include <vector>

#include "imageprocs/colour_adjust.h"
#include "imageprocs/colour_depth.h"
#include "imageprocs/convolution.h"
#include "imageprocs/nv_bitmap.h"
#include "imageprocs/resample.h"
#include "imageprocs/resample_passes.h"
#include "imageprocs/rotate.h"
#include "tests/imageprocs/imageprocs_testing.h"
#include "tests/imageprocs/scalar_models.h"
#include "tests/platform/graphics/graphics_testing.h"
#include "tests/support/vector_targets_testing.h"

using namespace vl;

// Each instance gets one Highway target bit as its parameter, read back through GetParam.
class VectorTargets : public vltest::VectorTargetTest {};

namespace {

// Bytes of every pixel of an image, with a few rows of chosen values: the extremes and every sum
// the kernels can meet at the edges of their ranges.
TBitmap Photo(int width, int height, TPixelFormat pf, uint32_t seed) {
  // Rows 0 and 1 are overwritten, so the image must be at least two rows high. Row 0 alternates 0
  // and 255 by column in every channel, and row 1 ramps as (x * 3 + c) % 256; for example x = 5, c
  // = 2 gives 17.
  TBitmap b = vltest::NoiseBitmap(width, height, pf, seed);
  // The width of a pixel in bytes: 3 for 24 bits, 4 for 32, and 1 for any other format, as with
  // pf8bit here.
  const int bytes = pf == pf24bit ? 3 : pf == pf32bit ? 4 : 1;
  for (int x = 0; x < width; ++x) {
    uint8_t* top = b.ScanLine(0) + x * bytes;
    uint8_t* next = b.ScanLine(1) + x * bytes;
    for (int c = 0; c < bytes; ++c) {
      top[c] = uint8_t(x % 2 ? 255 : 0);
      next[c] = uint8_t((x * 3 + c) % 256);
    }
  }
  return b;
}

}  // namespace

// The list holds every target this machine runs that the build also compiled. TargetNameOf names
// each instance, so a failure shows the instruction set.
INSTANTIATE_TEST_SUITE_P(EveryTarget, VectorTargets, testing::ValuesIn(hwy::SupportedAndGeneratedTargets()),
                         vltest::TargetNameOf);

// The rows of floats a vector of the target holds: one for the plain code.
size_t LanesOf(int64_t t) { return t == HWY_SCALAR ? 1 : (t & (HWY_AVX3 | HWY_AVX3_DL)) ? 16 : t == HWY_AVX2 ? 8 : 4; }

// A 512-bit target holds 16 floats, AVX2 holds 8, and every other vector target is counted as 4. A
// mismatch means the dispatch did not switch to the parameter's target.
TEST_P(VectorTargets, DispatchTakesTheTarget) { EXPECT_EQ(FirstPassRows(), LanesOf(GetParam())); }

// Left to itself, the dispatch takes the widest target the machine runs (the first of the list).
TEST(VectorDispatch, TakesTheWidestTargetTheMachineRuns) {
  // Passing 0 clears any target restriction left by earlier tests, so detection runs as it would
  // in use.
  hwy::SetSupportedTargetsForTest(0);
  const std::vector<int64_t> usable = hwy::SupportedAndGeneratedTargets();
  ASSERT_FALSE(usable.empty());
  EXPECT_EQ(FirstPassRows(), LanesOf(usable.front())) << hwy::TargetName(usable.front());
}

TEST_P(VectorTargets, ResamplingMatchesTheModel) {
  const TBitmap source = Photo(61, 45, pf24bit, 11);
  struct Case {
    int kernel, width, height;
  } cases[] = {{5, 29, 20}, {1, 150, 97}, {6, 61, 45}, {3, 1, 1}, {4, 40, 3}, {2, 3, 40}, {0, 17, 83}, {5, 7, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << ResampleKernels[size_t(c.kernel)].Name << " " << c.width << "x" << c.height);
    const TFilterProc f = ResampleKernels[size_t(c.kernel)].Filter;
    const float w = ResampleKernels[size_t(c.kernel)].Width;
    // The model result is computed once and checked against both paths below.
    const TBitmap expected = vltest::ModelResample(source, c.width, c.height, f, w);
    TBitmap s = source;
    EXPECT_TRUE(vltest::SameBitmap(Resampled(s, c.width, c.height, f, w), expected));
    // The first-pass rows kept as bytes, as for very tall shrinks.
    EXPECT_TRUE(vltest::SameBitmap(ResampledWithin(s, c.width, c.height, f, w, 0), expected));
  }
}

TEST_P(VectorTargets, RowResamplingMatchesTheModel) {
  // Normalised, a strip of columns at a time, as smoothed drawings shrink.
  const TBitmap source = Photo(122, 90, pf24bit, 17);
  for (int kernel : {1, 5}) {
    const TFilterProc f = ResampleKernels[size_t(kernel)].Filter;
    const float w = ResampleKernels[size_t(kernel)].Width;
    const TBitmap expected = vltest::ModelResample(source, 61, 45, f, w, true);
    TBitmap made(61, 45, pf24bit);
    for (const auto& [c0, c1] : {std::pair{0, 20}, std::pair{20, 61}}) {
      // The callback hands the resampler pointers to `count` source rows, starting at row `first`.
      TRowResampler shrink(122, 90, 61, 45, f, w, true, [&](int first, int count, const uint8_t** rows) {
        for (int i = 0; i < count; ++i) rows[i] = source.ScanLine(first + i);
      }, c0, c1);
      // Each strip writes from its first output column, 3 bytes per pixel; c0 = 20 starts at byte
      // 60. The two strips must join without a seam to equal the whole-image model.
      for (int r = 0; r < 45; ++r) shrink.NextRow(made.ScanLine(r) + size_t(c0) * 3);
    }
    EXPECT_TRUE(vltest::SameBitmap(made, expected)) << ResampleKernels[size_t(kernel)].Name;
  }
}

TEST_P(VectorTargets, ResamplingInPlaceMatchesTheModel) {
  const TBitmap source = Photo(61, 45, pf24bit, 13);
  const std::pair<int, int> steps[] = {{37, 27}, {22, 16}, {9, 7}};
  for (int kernel : {1, 5}) {
    SCOPED_TRACE(ResampleKernels[size_t(kernel)].Name);
    const TFilterProc f = ResampleKernels[size_t(kernel)].Filter;
    const float w = ResampleKernels[size_t(kernel)].Width;
    TBitmap expected = source;
    // The model is chained: 61x45 to 37x27, then 22x16, then 9x7, each step starting from the
    // result of the last.
    for (const auto& [width, height] : steps) expected = vltest::ModelResample(expected, width, height, f, w);
    TBitmap image = source;
    // ASSERT, because after a refusal the image has nothing to compare.
    ASSERT_TRUE(ResampleInPlace(image, steps, f, w));
    EXPECT_TRUE(vltest::SameBitmap(image, expected));
  }
}

TEST_P(VectorTargets, SharpenAndBlurMatchTheModel) {
  const TBitmap source = Photo(70, 12, pf24bit, 3);
  for (int amount : {1, 5, 10})
    for (bool blur : {false, true})
      for (bool rect : {false, true}) {
        SCOPED_TRACE(testing::Message() << (blur ? "blur " : "sharpen ") << amount << (rect ? " rect" : ""));
        TBitmap b = source;
        // The corners are inclusive. Without rect the model covers 0,0 to 69,11, which is every
        // pixel of the 70x12 image.
        const int x1 = 3, y1 = 1, x2 = 66, y2 = 10;
        const int result =
            blur ? BlurBitmap(amount, b, x1, y1, x2, y2, rect) : SharpenBitmap(amount, b, x1, y1, x2, y2, rect);
        EXPECT_EQ(result, 0);
        const auto kernel = blur ? BlurKernel(amount) : SharpenKernel(amount);
        EXPECT_TRUE(vltest::SameBitmap(b, rect ? vltest::ModelFilter(source, kernel, x1, y1, x2, y2)
                                               : vltest::ModelFilter(source, kernel, 0, 0, 69, 11)));
      }
}

TEST_P(VectorTargets, BrightnessAndContrastMatchTheModel) {
  const TBitmap source = Photo(83, 6, pf24bit, 5);
  struct Case {
    TAdjustMethod method;
    int32_t amount;
    bool red, green, blue, rect;
    // n and up are the step the model takes for this method and amount, set by hand for each case.
    uint8_t n;
    bool up;
  } cases[] = {
      {amBright, 75, true, true, true, false, 64, true},      {amBright, 20, true, true, true, true, 76, false},
      {amBright, 90, true, false, true, true, 102, true},     {amBrightAlt, -300, false, true, false, false, 44, false},
      {amContrastFast, 100, true, true, true, false, 100, true}, {amContrastFast, 0, true, true, true, true, 0, false},
      {amContrastFast, 60, false, true, true, false, 60, true},
      {amContrastFast, 37, true, false, false, true, 37, false},
  };
  const int x1 = 2, y1 = 1, x2 = 79, y2 = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.method) << " amount " << c.amount);
    TBitmap b = source;
    EXPECT_EQ(AdjustColours(b, c.amount, c.red, c.green, c.blue, c.method, x1, y1, x2, y2, c.rect), kAdjustDone);
    // The order is blue, green, red, because byte k of a 24-bit pixel holds blue at 0 and red at
    // 2.
    const bool flags[3] = {c.blue, c.green, c.red};
    for (int y = 0; y < source.Height(); ++y)
      for (int x = 0; x < source.Width(); ++x)
        for (int k = 0; k < 3; ++k) {
          const uint8_t v = source.ScanLine(y)[x * 3 + k];
          // The rectangle bounds are inclusive, and with rect off every pixel is in range.
          const bool inside = !c.rect || (x >= x1 && x <= x2 && y >= y1 && y <= y2);
          uint8_t want = v;
          if (inside && flags[k])
            want = c.method == amContrastFast ? vltest::ModelFastContrast(v, c.n, c.up)
                                              : vltest::ModelStep(v, c.n, c.up);
          // ASSERT_EQ ends the whole test at the first wrong byte, so one fault does not flood the
          // log.
          ASSERT_EQ(b.ScanLine(y)[x * 3 + k], want) << x << "," << y << " channel " << k;
        }
  }
}

TEST_P(VectorTargets, GreyscaleMatchesTheModel) {
  for (TPixelFormat pf : {pf24bit, pf32bit}) {
    const TBitmap source = Photo(101, 4, pf, 8);
    TBitmap grey;
    ConvertToGreyscale(source, grey);
    std::vector<uint8_t> got;
    for (int y = 0; y < grey.Height(); ++y)
      for (int x = 0; x < grey.Width(); ++x) got.push_back(grey.ScanLine(y)[x]);
    EXPECT_EQ(got, vltest::ModelGreys(source)) << int(pf);
  }
}

TEST_P(VectorTargets, RotationsMatchTheModel) {
  for (TPixelFormat pf : {pf8bit, pf24bit, pf32bit}) {
    const TBitmap source = Photo(67, 41, pf, 21);
    // Negative angles, angles beyond 90 and 180, and an angle near 0 are each tried with nearest
    // and bilinear sampling.
    for (float angle : {30.0f, -17.5f, 123.0f, 200.0f, 0.5f})
      for (bool resample : {false, true}) {
        SCOPED_TRACE(testing::Message() << int(pf) << " " << angle << (resample ? " bilinear" : " nearest"));
        TBitmap b = source;
        RotateBitmapAnyAngle(angle, source, b, RGBColor(10, 200, 30), resample);
        EXPECT_TRUE(vltest::SameBitmap(b, vltest::ModelRotation(source, angle, RGBColor(10, 200, 30), resample)));
        if (pf == pf32bit) continue;  // the general-purpose bitmap leaves 32 bits unturned
        TnvBitmap nv;
        nv.Assign(source);
        nv.Rotate(angle, resample, RGBColor(10, 200, 30));
        const TBitmap& turned = nv;
        // With -17.5 the value becomes 342.5; 200 passes through as it is.
        const double normalised = angle < 0 ? angle + 360.0 : angle;  // as the bitmap takes it
        EXPECT_TRUE(vltest::SameBitmap(turned, vltest::ModelNvRotation(source, normalised, RGBColor(10, 200, 30), resample)));
      }
  }
}

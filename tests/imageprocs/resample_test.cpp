#include "imageprocs/resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "imageprocs/messages.h"
#include "imageprocs/resample_passes.h"
#include "platform/core/exceptions.h"
#include "tests/imageprocs/imageprocs_testing.h"
#include "tests/imageprocs/scalar_models.h"
#include "tests/platform/graphics/graphics_testing.h"
#include "tests/platform/text/text_testing.h"

using namespace vl;

namespace {

TBitmap Resize(const TBitmap& source, int w, int h, int kernel) {
  TBitmap s = source, d(w, h, pf8bit);
  ResampleBitmap(s, d, ResampleKernels[size_t(kernel)].Filter, ResampleKernels[size_t(kernel)].Width);
  return d;
}

}  // namespace

TEST(Resample, KernelTable) {
  const char* names[] = {"Box", "Triangle", "Hermite", "Bell", "B-Spline", "Lanczos3", "Mitchell"};
  const float widths[] = {0.5f, 1, 1, 1.5f, 2, 3, 2};
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_STREQ(ResampleKernels[i].Name, names[i]);
    EXPECT_EQ(ResampleKernels[i].Width, widths[i]);
    EXPECT_EQ(ResampleKernels[i].Filter(-widths[i]), 0.0f) << names[i];  // 0 at the support
  }
  struct Case {
    TFilterProc f;
    float x, expected;
  } cases[] = {
      {BoxKernel, -0.5f, 0}, {BoxKernel, 0.5f, 1},          {TriangleKernel, -0.25f, 0.75f},
      {HermiteKernel, 0.5f, 0.5f}, {BellKernel, 0, 0.75f},  {BellKernel, 1, 0.125f},
      {BSplineKernel, 0, float(2.0 / 3)}, {BSplineKernel, 1, float(1.0 / 6)},
      {Lanczos3Kernel, 0, 1}, {Lanczos3Kernel, 1, 0},      {MitchellKernel, 0, float(16.0 / 18)},
      {MitchellKernel, 1, float(1.0 / 18)},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.f(c.x), c.expected, 1e-6) << c.x;
  EXPECT_EQ(Sinc(0), 1);
  EXPECT_NEAR(Sinc(0.5), 2 / 3.14159265358979, 1e-12);
}

TEST(Resample, FollowsItsDefinition) {
  const TBitmap source = vltest::NoiseBitmap(13, 9, pf24bit, 3);
  const std::pair<int, int> sizes[] = {{13, 9}, {29, 20}, {5, 4}, {1, 1}, {2, 30}, {13, 1}};
  for (int k = 0; k < 7; ++k)
    for (const auto& [w, h] : sizes) {
      SCOPED_TRACE(testing::Message() << ResampleKernels[size_t(k)].Name << " " << w << "x" << h);
      const TBitmap ours = Resize(source, w, h, k);
      EXPECT_TRUE(vltest::SameBitmap(ours, vltest::ModelResample(source, w, h, ResampleKernels[size_t(k)].Filter,
                                                           ResampleKernels[size_t(k)].Width)));
    }
  // A source narrower than the kernel's reach, and one pixel wide or high.
  for (const auto& [sw, sh, dw, dh] : {std::tuple{1, 5, 4, 5}, std::tuple{2, 1, 7, 3}, std::tuple{40, 3, 2, 2}}) {
    const TBitmap s = vltest::NoiseBitmap(sw, sh, pf24bit, 9);
    for (int k : {1, 5}) EXPECT_TRUE(vltest::SameBitmap(Resize(s, dw, dh, k), vltest::ModelResample(s, dw, dh, ResampleKernels[size_t(k)].Filter, ResampleKernels[size_t(k)].Width)));
  }
}

TEST(Resample, EdgeCases) {
  // 2 x 2 to 3 x 3 with "Triangle": corners kept, means rounded half to even.
  TBitmap s(2, 2, pf24bit);
  s.SetPixelColor(0, 0, RGBColor(10, 0, 0));
  s.SetPixelColor(1, 0, RGBColor(13, 0, 0));
  s.SetPixelColor(0, 1, RGBColor(20, 0, 0));
  s.SetPixelColor(1, 1, RGBColor(24, 0, 0));
  const TBitmap d = Resize(s, 3, 3, 1);
  EXPECT_EQ(GetRValue(d.PixelColor(0, 0)), 10);
  EXPECT_EQ(GetRValue(d.PixelColor(2, 2)), 24);
  EXPECT_EQ(GetRValue(d.PixelColor(1, 0)), 12);  // 11.5 -> 12
  EXPECT_EQ(GetRValue(d.PixelColor(1, 2)), 22);  // 22
  EXPECT_EQ(GetRValue(d.PixelColor(1, 1)), 17);  // (12 + 22) / 2

  // The same size: unchanged by kernels that are 1 at 0 and 0 at other integers, blurred by others.
  const TBitmap noise = vltest::NoiseBitmap(8, 6, pf24bit);
  for (int k = 0; k < 7; ++k) {
    const bool keeps = k == 0 || k == 1 || k == 2 || k == 5;
    EXPECT_EQ(vltest::SameBitmap(Resize(noise, 8, 6, k), noise), keeps) << k;
  }

  // One pixel wide to four: each row takes the single pixel's colour.
  const TBitmap column = vltest::NoiseBitmap(1, 5, pf24bit);
  const TBitmap wide = Resize(column, 4, 5, 1);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(wide.PixelColor(x, y), column.PixelColor(0, y));

  // Overshoot at a sharp edge is clamped.
  TBitmap edge(6, 1, pf24bit);
  edge.Canvas().FillRect(Rect(0, 0, 3, 1), clBlack);
  const TBitmap sharp = Resize(edge, 11, 1, 5);
  EXPECT_EQ(sharp.PixelColor(0, 0), clBlack);
  EXPECT_EQ(sharp.PixelColor(10, 0), clWhite);
}

TEST(Resample, ConvertsAndRefuses) {
  TBitmap s = vltest::NoiseBitmap(6, 4, pf8bit);
  const TBitmap original = s;
  TBitmap d(3, 2, pf1bit);
  ResampleBitmap(s, d, TriangleKernel, 1);
  EXPECT_EQ(s.PixelFormat(), pf24bit);
  EXPECT_EQ(d.PixelFormat(), pf24bit);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(s.PixelColor(x, y), original.PixelColor(x, y));

  TBitmap empty(0, 10, pf8bit);
  TBitmap target(4, 4, pf8bit);
  try {
    ResampleBitmap(empty, target, TriangleKernel, 1);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), msg::kSourceBitmapTooSmall);
  }
  EXPECT_EQ(empty.PixelFormat(), pf8bit);
  EXPECT_EQ(target.PixelFormat(), pf8bit);

  // Dest without pixels: nothing to compute, but 24 bits all the same.
  TBitmap none(0, 3, pf8bit);
  ResampleBitmap(s, none, TriangleKernel, 1);
  EXPECT_EQ(none.PixelFormat(), pf24bit);
  EXPECT_EQ(none.Height(), 3);
}

TEST(Resample, InPlaceOnlyWhereEveryStepShrinksInItsOwnBlock) {
  const TBitmap noise = vltest::NoiseBitmap(30, 20, pf24bit, 4);
  struct Case {
    TPixelFormat pf;
    std::vector<std::pair<int, int>> steps;
  } refused[] = {
      {pf8bit, {{10, 10}}},             // not 24 bits
      {pf24bit, {{31, 10}}},            // wider rows
      {pf24bit, {{10, 21}}},            // taller
      {pf24bit, {{20, 10}, {25, 5}}},   // a later step widens
      {pf24bit, {{20, 10}, {0, 5}}},    // nothing to make
      {pf24bit, {}},
  };
  for (const Case& c : refused) {
    TBitmap b = noise;
    b.SetPixelFormat(c.pf);
    const TBitmap before = b;
    EXPECT_FALSE(ResampleInPlace(b, c.steps, TriangleKernel, 1.0f));
    EXPECT_TRUE(vltest::SameBitmap(b, before));
  }
  // A 32-pixel row takes no more bytes than a 31-pixel one with its padding (96): allowed, though
  // it widens.
  TBitmap b = vltest::NoiseBitmap(31, 20, pf24bit, 5);
  const std::pair<int, int> same[] = {{32, 20}};
  const TBitmap expected = vltest::ModelResample(b, 32, 20, TriangleKernel, 1.0f);
  ASSERT_TRUE(ResampleInPlace(b, same, TriangleKernel, 1.0f));
  EXPECT_TRUE(vltest::SameBitmap(b, expected));
}

namespace {

// A destination made by a row resampler over the columns [c0, c1) of every row, the rows asked
// for from the bitmap; rows listed in `skipped` are passed over and left black.
TBitmap RowResampled(const TBitmap& source, int w, int h, int kernel, bool normalised, int c0 = 0, int c1 = -1,
                     const std::vector<int>& skipped = {}) {
  const int end = c1 < 0 ? w : c1;
  TRowResampler shrink(source.Width(), source.Height(), w, h, ResampleKernels[size_t(kernel)].Filter,
                       ResampleKernels[size_t(kernel)].Width, normalised,
                       [&](int first, int count, const uint8_t** rows) {
                         for (int i = 0; i < count; ++i) rows[i] = source.ScanLine(first + i);
                       },
                       c0, end);
  TBitmap out = vltest::Solid24(w, h, clBlack);
  for (int r = 0; r < h; ++r) {
    if (std::find(skipped.begin(), skipped.end(), r) != skipped.end()) {
      shrink.SkipRow();
      continue;
    }
    shrink.NextRow(out.ScanLine(r) + size_t(c0) * 3);
  }
  return out;
}

// The model's columns [c0, c1) of the rows not skipped; the rest black.
TBitmap ModelPart(const TBitmap& model, int c0, int c1, const std::vector<int>& skipped) {
  TBitmap out = vltest::Solid24(model.Width(), model.Height(), clBlack);
  for (int r = 0; r < model.Height(); ++r) {
    if (std::find(skipped.begin(), skipped.end(), r) != skipped.end()) continue;
    for (int c = c0; c < c1; ++c) out.SetPixelColor(c, r, model.PixelColor(c, r));
  }
  return out;
}

}  // namespace

TEST(RowResampler, GivesTheBytesOfTheWholeResampling) {
  const TBitmap source = vltest::NoiseBitmap(83, 61, pf24bit, 5);
  const std::pair<int, int> sizes[] = {{41, 30}, {20, 15}, {83, 61}, {120, 70}, {1, 1}};
  for (int k = 0; k < 7; ++k)
    for (const auto& [w, h] : sizes) {
      SCOPED_TRACE(testing::Message() << ResampleKernels[size_t(k)].Name << " " << w << "x" << h);
      TBitmap s = source;
      EXPECT_TRUE(vltest::SameBitmap(RowResampled(source, w, h, k, false),
                                     Resampled(s, w, h, ResampleKernels[size_t(k)].Filter, ResampleKernels[size_t(k)].Width)));
      EXPECT_TRUE(vltest::SameBitmap(RowResampled(source, w, h, k, true),
                                     vltest::ModelResample(source, w, h, ResampleKernels[size_t(k)].Filter,
                                                           ResampleKernels[size_t(k)].Width, true)));
    }
}

TEST(RowResampler, ColumnRangesAndSkippedRowsKeepTheBytesOfTheRest) {
  // Halving, as smoothed drawings shrink: ranges at either edge (where positions mirror) and
  // inside, and rows passed over at the start, in the middle and at the end.
  const TBitmap source = vltest::NoiseBitmap(96, 80, pf24bit, 8);
  const std::vector<int> skipped = {0, 1, 7, 8, 9, 20, 39};
  for (int k : {1, 5, 6}) {
    const TBitmap model = vltest::ModelResample(source, 48, 40, ResampleKernels[size_t(k)].Filter,
                                                ResampleKernels[size_t(k)].Width, true);
    for (const auto& [c0, c1] : {std::pair{0, 7}, std::pair{5, 30}, std::pair{40, 48}, std::pair{47, 48}}) {
      SCOPED_TRACE(testing::Message() << ResampleKernels[size_t(k)].Name << " columns " << c0 << ".." << c1);
      EXPECT_TRUE(vltest::SameBitmap(RowResampled(source, 48, 40, k, true, c0, c1, skipped),
                                     ModelPart(model, c0, c1, skipped)));
    }
  }
}

TEST(RowResampler, NormalisedWeightsKeepFlatAreasExactly) {
  // Without normalising, "Lanczos3" halving white gives 253 (its weights add up to about 0.99);
  // every kernel keeps every flat colour once they add up to 1.
  const TBitmap white = vltest::Solid24(64, 48, clWhite);
  EXPECT_EQ(RowResampled(white, 32, 24, 5, false).PixelColor(10, 10), RGBColor(253, 253, 253));
  for (const TColor colour : {clWhite, clBlack, RGBColor(1, 128, 254)}) {
    const TBitmap flat = vltest::Solid24(64, 48, colour);
    for (int k = 0; k < 7; ++k) {
      const TBitmap shrunk = RowResampled(flat, 32, 24, k, true);
      EXPECT_EQ(vltest::CountColour(shrunk, colour), 32 * 24) << ResampleKernels[size_t(k)].Name;
    }
  }
}

TEST(RowResampler, RefusesASourceWithoutPixelsAndRowsPastTheEnd) {
  const auto none = [](int, int, const uint8_t**) {};
  EXPECT_THROW(TRowResampler(0, 5, 2, 2, TriangleKernel, 1, true, none), Exception);
  EXPECT_THROW(TRowResampler(4, 4, 2, 2, TriangleKernel, 1, true, none, 2, 1), Exception);
  const TBitmap source = vltest::Solid24(4, 4, clWhite);
  TRowResampler shrink(4, 4, 2, 1, TriangleKernel, 1, true, [&](int first, int count, const uint8_t** rows) {
    for (int i = 0; i < count; ++i) rows[i] = source.ScanLine(first + i);
  });
  uint8_t out[6];
  shrink.NextRow(out);
  EXPECT_THROW(shrink.NextRow(out), Exception);
}

#include "imageprocs/resample.h"

#include <gtest/gtest.h>

#include <cmath>

#include "imageprocs/messages.h"
#include "platform/core/exceptions.h"
#include "tests/imageprocs/imageprocs_testing.h"
#include "tests/platform/graphics/graphics_testing.h"

using namespace vl;

namespace {

struct Pair {
  int pixel;
  float weight;
};

// The contributors of every destination pixel, straight from their definition.
std::vector<std::vector<Pair>> ModelContributors(int src, int dst, TFilterProc f, float width) {
  const bool proportional = src == 1 || dst == 1;
  const float scale = proportional ? float(double(dst) / src) : float(double(dst - 1) / (src - 1));
  const float support = scale < 1 ? width / scale : width;
  std::vector<std::vector<Pair>> lists(static_cast<size_t>(dst));
  for (int i = 0; i < dst; ++i) {
    const float centre = (dst == 1 && src > 1) ? float(src - 1) / 2 : float(i) / scale;
    for (int j = int(std::floor(centre - support)); j <= int(std::ceil(centre + support)); ++j) {
      const float w = scale < 1 ? f((centre - float(j)) * scale) * scale : f(centre - float(j));
      if (w == 0) continue;
      int m = j;
      while (m < 0 || m >= src) m = m < 0 ? -m : 2 * src - 1 - m;
      lists[size_t(i)].push_back({m, w});
    }
  }
  return lists;
}

uint8_t ToByte(float sum) {
  if (sum > 255) return 255;
  if (sum < 0) return 0;
  return uint8_t(std::nearbyint(sum));
}

// Rows first into a work image, then column by column, in single precision.
TBitmap ModelResample(const TBitmap& s, int dw, int dh, TFilterProc f, float width) {
  const int sw = s.Width(), sh = s.Height();
  const auto cols = ModelContributors(sw, dw, f, width), rows = ModelContributors(sh, dh, f, width);
  std::vector<uint8_t> work(size_t(sh) * dw * 3);
  for (int y = 0; y < sh; ++y)
    for (int i = 0; i < dw; ++i)
      for (int c = 0; c < 3; ++c) {
        float sum = 0;
        for (const Pair& p : cols[size_t(i)]) sum += float(s.ScanLine(y)[p.pixel * 3 + c]) * p.weight;
        work[(size_t(y) * dw + i) * 3 + c] = ToByte(sum);
      }
  TBitmap d(dw, dh, pf24bit);
  for (int x = 0; x < dw; ++x)
    for (int r = 0; r < dh; ++r)
      for (int c = 0; c < 3; ++c) {
        float sum = 0;
        for (const Pair& p : rows[size_t(r)]) sum += float(work[(size_t(p.pixel) * dw + x) * 3 + c]) * p.weight;
        d.ScanLine(r)[x * 3 + c] = ToByte(sum);
      }
  return d;
}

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
      EXPECT_TRUE(vltest::SameBitmap(ours, ModelResample(source, w, h, ResampleKernels[size_t(k)].Filter,
                                                           ResampleKernels[size_t(k)].Width)));
    }
  // A source narrower than the kernel's reach, and one pixel wide or high.
  for (const auto& [sw, sh, dw, dh] : {std::tuple{1, 5, 4, 5}, std::tuple{2, 1, 7, 3}, std::tuple{40, 3, 2, 2}}) {
    const TBitmap s = vltest::NoiseBitmap(sw, sh, pf24bit, 9);
    for (int k : {1, 5}) EXPECT_TRUE(vltest::SameBitmap(Resize(s, dw, dh, k), ModelResample(s, dw, dh, ResampleKernels[size_t(k)].Filter, ResampleKernels[size_t(k)].Width)));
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

// The pixel routines written out plainly from their definitions, one value at a time, for the
// tests that hold the vector kernels to them (on every instruction set of the machine).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "imageprocs/convolution.h"
#include "imageprocs/resample.h"
#include "platform/graphics/bitmap.h"

namespace vltest {

// ---- resampling ----

struct ContributorPair {
  int pixel;
  float weight;
};

// The contributors of every destination pixel, straight from their definition; normalised, each
// pixel's weights divided by their sum (taken in double precision).
inline std::vector<std::vector<ContributorPair>> ModelContributors(int src, int dst, vl::TFilterProc f, float width,
                                                                   bool normalised = false) {
  const bool proportional = src == 1 || dst == 1;
  const float scale = proportional ? float(double(dst) / src) : float(double(dst - 1) / (src - 1));
  const float support = scale < 1 ? width / scale : width;
  std::vector<std::vector<ContributorPair>> lists(static_cast<size_t>(dst));
  for (int i = 0; i < dst; ++i) {
    const float centre = (dst == 1 && src > 1) ? float(src - 1) / 2 : float(i) / scale;
    for (int j = int(std::floor(centre - support)); j <= int(std::ceil(centre + support)); ++j) {
      const float w = scale < 1 ? f((centre - float(j)) * scale) * scale : f(centre - float(j));
      if (w == 0) continue;
      int m = j;
      while (m < 0 || m >= src) m = m < 0 ? -m : 2 * src - 1 - m;
      lists[size_t(i)].push_back({m, w});
    }
    double sum = 0;
    for (const ContributorPair& p : lists[size_t(i)]) sum += p.weight;
    if (normalised && sum != 0)
      for (ContributorPair& p : lists[size_t(i)]) p.weight = float(double(p.weight) / sum);
  }
  return lists;
}

// A sum limited to 0..255 and rounded, halves to even.
inline uint8_t SumToByte(float sum) {
  if (sum > 255) return 255;
  if (sum < 0) return 0;
  return uint8_t(std::nearbyint(sum));
}

// Rows first into a work image, then column by column, in single precision.
inline vl::TBitmap ModelResample(const vl::TBitmap& s, int dw, int dh, vl::TFilterProc f, float width,
                                 bool normalised = false) {
  const int sw = s.Width(), sh = s.Height();
  const auto cols = ModelContributors(sw, dw, f, width, normalised), rows = ModelContributors(sh, dh, f, width, normalised);
  std::vector<uint8_t> work(size_t(sh) * dw * 3);
  for (int y = 0; y < sh; ++y)
    for (int i = 0; i < dw; ++i)
      for (int c = 0; c < 3; ++c) {
        float sum = 0;
        for (const ContributorPair& p : cols[size_t(i)]) sum += float(s.ScanLine(y)[p.pixel * 3 + c]) * p.weight;
        work[(size_t(y) * dw + i) * 3 + c] = SumToByte(sum);
      }
  vl::TBitmap d(dw, dh, vl::pf24bit);
  for (int x = 0; x < dw; ++x)
    for (int r = 0; r < dh; ++r)
      for (int c = 0; c < 3; ++c) {
        float sum = 0;
        for (const ContributorPair& p : rows[size_t(r)])
          sum += float(work[(size_t(p.pixel) * dw + x) * 3 + c]) * p.weight;
        d.ScanLine(r)[x * 3 + c] = SumToByte(sum);
      }
  return d;
}

// ---- sharpen and blur ----

// The kernels by amount A as the table of the filters gives them: sharpening 15 - A in the centre,
// -1 at the four edges, 0 at the corners; blurring 21 - 2A in the centre and A div 8 + 1 around.
inline vl::TConvolutionKernel TableKernel(bool blur, int a) {
  if (!blur) return vl::TConvolutionKernel{{{0, -1, 0}, {-1, 15 - a, -1}, {0, -1, 0}}};
  const int around = a / 8 + 1;
  return vl::TConvolutionKernel{{{around, around, around}, {around, 21 - 2 * a, around}, {around, around, around}}};
}

// The filter straight from its definition: every area pixel from the unchanged image, with the
// neighbours inside the area only.
inline vl::TBitmap ModelFilter(const vl::TBitmap& s, const vl::TConvolutionKernel& k, int left, int top, int right,
                               int bottom) {
  vl::TBitmap d = s;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x)
      for (int c = 0; c < 3; ++c) {
        int sum = 0, weights = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < left || nx > right || ny < top || ny > bottom) continue;
            sum += k[dy + 1][dx + 1] * s.ScanLine(ny)[nx * 3 + c];
            weights += k[dy + 1][dx + 1];
          }
        d.ScanLine(y)[x * 3 + c] = uint8_t(weights == 0 ? 0 : std::clamp(sum / weights, 0, 255));
      }
  return d;
}

// ---- rotation by any angle ----

// The bytes of a pixel of 8, 24 or 32 bits.
inline int ModelPixelBytes(vl::TPixelFormat pf) { return pf == vl::pf8bit ? 1 : pf == vl::pf24bit ? 3 : 4; }

// Destination pixel (x, y) of a w x h turn samples the source at
//   sx = C (x - cxD) - S (y - cyD) + cxS,   sy = S (x - cxD) + C (y - cyD) + cyS
// in T, the centres being (w - 1) / 2 and (h - 1) / 2 of each image. Nearest: the pixel at the
// rounded point, back outside. Bilinear (24 and 32 bits): the four pixels around the point,
// weighted by the products of 1 - f and f of each axis (f above the floor), the ones outside the
// source counting as back, summed in T, limited to 255 and rounded.
template <typename T>
vl::TBitmap ModelTurn(const vl::TBitmap& s, T sine, T cosine, int w, int h, const uint8_t back[4], bool resample) {
  vl::TBitmap d(w, h, s.PixelFormat());
  d.SetColorTable(s.Palette());
  const int bytes = ModelPixelBytes(s.PixelFormat());
  const T cxD = T(w - 1) / T(2), cyD = T(h - 1) / T(2), cxS = T(s.Width() - 1) / T(2), cyS = T(s.Height() - 1) / T(2);
  const auto pixel = [&](int x, int y) -> const uint8_t* {
    const bool in = x >= 0 && y >= 0 && x < s.Width() && y < s.Height();
    return in ? s.ScanLine(y) + x * bytes : back;
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const T sx = cosine * (T(x) - cxD) - sine * (T(y) - cyD) + cxS;
      const T sy = sine * (T(x) - cxD) + cosine * (T(y) - cyD) + cyS;
      uint8_t* out = d.ScanLine(y) + x * bytes;
      if (!resample || bytes == 1) {
        std::copy_n(pixel(int(std::nearbyint(sx)), int(std::nearbyint(sy))), bytes, out);
        continue;
      }
      const int ix = int(std::floor(sx)), iy = int(std::floor(sy));
      const T fx = sx - T(ix), fy = sy - T(iy);
      const T wx[2] = {1 - fx, fx}, wy[2] = {1 - fy, fy};
      T sum[4] = {0, 0, 0, 0};
      for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
          const uint8_t* p = pixel(ix + i, iy + j);
          const T weight = wx[i] * wy[j];
          for (int c = 0; c < bytes; ++c) sum[c] += T(p[c]) * weight;
        }
      for (int c = 0; c < bytes; ++c) out[c] = uint8_t(std::nearbyint(std::min(sum[c], T(255))));
    }
  return d;
}

// The first palette entry of the colour (0 when none is), else the colour's bytes.
inline void ModelBackground(const vl::TBitmap& s, vl::TColor back, uint8_t bytes[4]) {
  bytes[0] = vl::GetBValue(back);
  bytes[1] = vl::GetGValue(back);
  bytes[2] = vl::GetRValue(back);
  bytes[3] = 0;
  if (vl::IsIndexed(s.PixelFormat())) {
    const auto& palette = s.Palette();
    const auto it = std::find(palette.begin(), palette.end(), vl::ColorToQuad(back));
    bytes[0] = it == palette.end() ? 0 : uint8_t(it - palette.begin());
  }
}

// The image library's turn: angle and box in single precision.
inline vl::TBitmap ModelRotation(const vl::TBitmap& s, float angle, vl::TColor back, bool resample) {
  const float theta = float(double(angle) * std::numbers::pi / 180.0);
  const float S = float(std::sin(double(theta))), C = float(std::cos(double(theta)));
  const float ws = float(s.Width()), hs = float(s.Height());
  const int w = int(std::nearbyint(std::fabs(ws * C) + std::fabs(hs * S)));
  const int h = int(std::nearbyint(std::fabs(ws * S) + std::fabs(hs * C)));
  uint8_t bytes[4];
  ModelBackground(s, back, bytes);
  return ModelTurn<float>(s, S, C, w, h, bytes, resample);
}

// The general-purpose bitmap's turn: angle, box and coordinates in double precision.
inline vl::TBitmap ModelNvRotation(const vl::TBitmap& s, double angle, vl::TColor back, bool resample) {
  const double radians = angle * 0.017453292519943295;
  const double S = std::sin(radians), C = std::cos(radians);
  const int w = int(std::nearbyint(std::fabs(s.Width() * C) + std::fabs(s.Height() * S)));
  const int h = int(std::nearbyint(std::fabs(s.Width() * S) + std::fabs(s.Height() * C)));
  uint8_t bytes[4];
  ModelBackground(s, back, bytes);
  return ModelTurn<double>(s, S, C, w, h, bytes, resample && s.PixelFormat() == vl::pf24bit);
}

// ---- brightness, contrast and greyscale ----

// A step of n up or down, stopping at 255 or 0.
inline uint8_t ModelStep(uint8_t v, uint8_t n, bool up) {
  return uint8_t(up ? std::min(v + n, 255) : std::max(v - n, 0));
}

// The fast contrast curve: mirrored into 0..127, moved, limited, mirrored back.
inline uint8_t ModelFastContrast(uint8_t value, int n, bool up) {
  const bool mirrored = value > 127;
  const int v = mirrored ? 255 - value : value;
  const int moved = up ? v - (12 * (128 - v) * (n - 50)) / 256 : v + (6 * (128 - v) * (50 - n)) / 256;
  const int t = std::clamp(moved, 0, 127);
  return uint8_t(mirrored ? 255 - t : t);
}

// (blue + green + red) div 3 of every pixel of a 24- or 32-bit image, as indexes of 8 bits.
inline std::vector<uint8_t> ModelGreys(const vl::TBitmap& s) {
  const int step = s.PixelFormat() == vl::pf24bit ? 3 : 4;
  std::vector<uint8_t> greys;
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) {
      const uint8_t* p = s.ScanLine(y) + x * step;
      greys.push_back(uint8_t((p[0] + p[1] + p[2]) / 3));
    }
  return greys;
}

}  // namespace vltest

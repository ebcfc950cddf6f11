#include "imageprocs/convolution.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "imageprocs/pixel_vector.h"

namespace vl {

namespace {

constexpr int kDone = 0;
constexpr int kWrongFormat = 1;
constexpr int kWrongAmount = 2;

inline uint8_t Limit(int64_t v) { return uint8_t(std::clamp<int64_t>(v, 0, 255)); }

inline uint8_t Divide(int64_t sum, int64_t weights) { return weights == 0 ? 0 : Limit(sum / weights); }

// The divisor of the inner pixels, the same everywhere, and whether the kernel is small enough
// for the vector road (see ConvolveRow: every sum within 16 bits).
class InnerDivision {
 public:
  explicit InnerDivision(const TConvolutionKernel& k) {
    int absolute = 0;
    for (const auto& row : k)
      for (int w : row) {
        absolute += std::abs(w);
        divisor_ += w;
      }
    small_ = absolute <= kMaxAbsoluteWeights && divisor_ != 0;
  }
  bool Small() const { return small_; }
  int Divisor() const { return divisor_; }

 private:
  static constexpr int kMaxAbsoluteWeights = 128;
  int divisor_ = 0;
  bool small_ = false;
};

// One pixel with only the neighbours inside columns left..right and the rows given (a row
// pointer is null when that row lies outside the area).
void FilterPixel(const TConvolutionKernel& k, const uint8_t* const rows[3], int x, int left, int right, uint8_t* out) {
  int64_t sum[3] = {0, 0, 0}, weights = 0;
  for (int r = 0; r < 3; ++r) {
    if (!rows[r]) continue;
    for (int c = 0; c < 3; ++c) {
      const int xx = x + c - 1;
      if (xx < left || xx > right) continue;
      weights += k[r][c];
      for (int ch = 0; ch < 3; ++ch) sum[ch] += int64_t(k[r][c]) * rows[r][size_t(xx) * 3 + ch];
    }
  }
  for (int ch = 0; ch < 3; ++ch) out[size_t(x) * 3 + ch] = Divide(sum[ch], weights);
}

// The inner pixels of a row whose three rows all lie inside the area: bytes from .. to - 1 of
// the row, each with its neighbours three bytes left and right.
void FilterInner(const TConvolutionKernel& k, const InnerDivision& divide, const uint8_t* const rows[3], size_t from,
                 size_t to, uint8_t* out) {
  if (divide.Small()) {
    const int32_t weights[9] = {k[0][0], k[0][1], k[0][2], k[1][0], k[1][1], k[1][2], k[2][0], k[2][1], k[2][2]};
    ConvolveRow(rows, weights, divide.Divisor(), from, to, out);
    return;
  }
  for (size_t o = from; o < to; ++o) {
    int64_t s = 0;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) s += int64_t(k[r][c]) * rows[r][o + 3 * c - 3];
    out[o] = Divide(s, divide.Divisor());
  }
}

}  // namespace

int ApplyConvolution(const TConvolutionKernel& kernel, TBitmap& bitmap, int x1, int y1, int x2, int y2, bool useRect) {
  if (bitmap.PixelFormat() != pf24bit) return kWrongFormat;
  // The area, limited to the image (a selection may reach one past the last column or row).
  int left = 0, top = 0, right = bitmap.Width() - 1, bottom = bitmap.Height() - 1;
  if (useRect) {
    left = std::max(left, x1);
    top = std::max(top, y1);
    right = std::min(right, x2);
    bottom = std::min(bottom, y2);
  }
  if (left > right || top > bottom) return kDone;

  const InnerDivision divide(kernel);
  const size_t stride = bitmap.Stride();
  const size_t first = size_t(left) * 3, bytes = size_t(right - left + 1) * 3;
  // Every neighbour is read from the image as it was: the new values of a row wait in a buffer
  // until the row below has been filtered too, and only then replace the row.
  std::vector<uint8_t> pending(stride), out(stride);
  for (int y = top; y <= bottom; ++y) {
    const uint8_t* rows[3] = {y > top ? bitmap.ScanLine(y - 1) : nullptr, bitmap.ScanLine(y),
                              y < bottom ? bitmap.ScanLine(y + 1) : nullptr};
    FilterPixel(kernel, rows, left, left, right, out.data());
    if (right > left) FilterPixel(kernel, rows, right, left, right, out.data());
    if (right - left >= 2) {
      const size_t from = size_t(left + 1) * 3, to = size_t(right) * 3;
      if (rows[0] && rows[2]) {
        FilterInner(kernel, divide, rows, from, to, out.data());
      } else {
        // First or last row of the area: the missing row's weights are left out.
        TConvolutionKernel k = kernel;
        const uint8_t* present[3] = {rows[0] ? rows[0] : rows[1], rows[1], rows[2] ? rows[2] : rows[1]};
        if (!rows[0]) k[0] = {0, 0, 0};
        if (!rows[2]) k[2] = {0, 0, 0};
        FilterInner(k, InnerDivision(k), present, from, to, out.data());
      }
    }
    if (y > top) std::memcpy(bitmap.ScanLine(y - 1) + first, pending.data() + first, bytes);
    std::swap(pending, out);
  }
  std::memcpy(bitmap.ScanLine(bottom) + first, pending.data() + first, bytes);
  return kDone;
}

TConvolutionKernel SharpenKernel(int amount) {
  const int centre = 15 - amount;
  return {{{0, -1, 0}, {-1, centre, -1}, {0, -1, 0}}};
}

TConvolutionKernel BlurKernel(int amount) {
  const int centre = 21 - 2 * amount, outer = amount / 8 + 1;
  return {{{outer, outer, outer}, {outer, centre, outer}, {outer, outer, outer}}};
}

int SharpenBitmap(int amount, TBitmap& bitmap, int x1, int y1, int x2, int y2, bool useRect) {
  if (amount < 1 || amount > 10) return kWrongAmount;
  return ApplyConvolution(SharpenKernel(amount), bitmap, x1, y1, x2, y2, useRect);
}

int BlurBitmap(int amount, TBitmap& bitmap, int x1, int y1, int x2, int y2, bool useRect) {
  if (amount < 1 || amount > 10) return kWrongAmount;
  return ApplyConvolution(BlurKernel(amount), bitmap, x1, y1, x2, y2, useRect);
}

}  // namespace vl

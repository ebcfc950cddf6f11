#include "imageprocs/resample.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "imageprocs/messages.h"
#include "platform/core/exceptions.h"

namespace vl {

double Sinc(double x) {
  if (x == 0) return 1;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

float BoxKernel(float x) { return (x > -0.5f && x <= 0.5f) ? 1.0f : 0.0f; }

float TriangleKernel(float x) {
  const double t = std::fabs(double(x));
  return t < 1 ? float(1 - t) : 0.0f;
}

float HermiteKernel(float x) {
  const double t = std::fabs(double(x));
  return t < 1 ? float((2 * t - 3) * t * t + 1) : 0.0f;
}

float BellKernel(float x) {
  const double t = std::fabs(double(x));
  if (t < 0.5) return float(0.75 - t * t);
  if (t < 1.5) return float(0.5 * (t - 1.5) * (t - 1.5));
  return 0.0f;
}

float BSplineKernel(float x) {
  const double t = std::fabs(double(x));
  if (t < 1) return float(0.5 * t * t * t - t * t + 2.0 / 3.0);
  if (t < 2) return float((2 - t) * (2 - t) * (2 - t) / 6);
  return 0.0f;
}

float Lanczos3Kernel(float x) {
  const double t = std::fabs(double(x));
  return t < 3 ? float(Sinc(x) * Sinc(double(x) / 3)) : 0.0f;
}

float MitchellKernel(float x) {
  // The cubic of Mitchell and Netravali with B = C = 1/3.
  const double t = std::fabs(double(x));
  if (t < 1) return float((7 * t * t * t - 12 * t * t + 16.0 / 3.0) / 6);
  if (t < 2) return float((-(7.0 / 3.0) * t * t * t + 12 * t * t - 20 * t + 32.0 / 3.0) / 6);
  return 0.0f;
}

const std::array<TResampleKernel, 7> ResampleKernels = {{
    {"Box", BoxKernel, 0.5f},
    {"Triangle", TriangleKernel, 1.0f},
    {"Hermite", HermiteKernel, 1.0f},
    {"Bell", BellKernel, 1.5f},
    {"B-Spline", BSplineKernel, 2.0f},
    {"Lanczos3", Lanczos3Kernel, 3.0f},
    {"Mitchell", MitchellKernel, 2.0f},
}};

namespace {

// The source pixels and weights of every destination pixel along one direction; the pairs of
// destination pixel i are [start[i], start[i + 1]).
struct Contributors {
  std::vector<uint32_t> start;
  std::vector<int32_t> pixel;
  std::vector<float> weight;
};

// A position beyond the edges brought inside by mirroring: -j below 0, 2n - 1 - j from n on,
// again and again while it is still outside (a kernel wider than the source reaches that far).
// The two mirrors repeat every 2n - 1 positions.
int32_t Mirror(int64_t j, int64_t n) {
  if (j >= 0 && j < n) return int32_t(j);
  const int64_t period = 2 * n - 1;
  const int64_t m = ((j % period) + period) % period;
  return int32_t(m < n ? m : period - m);
}

Contributors BuildContributors(int srcLen, int dstLen, TFilterProc filter, float filterWidth) {
  // The first and last pixels map onto the first and last source pixels. A single destination
  // pixel (or a single source pixel) has no such pair: it takes the plain ratio, and a single
  // destination pixel samples the middle of the source.
  const bool proportional = srcLen == 1 || dstLen == 1;
  const float scale = proportional ? float(double(dstLen) / double(srcLen))
                                   : float(double(dstLen - 1) / double(srcLen - 1));
  const bool shrink = scale < 1.0f;
  const float support = shrink ? filterWidth / scale : filterWidth;
  Contributors c;
  c.start.reserve(size_t(dstLen) + 1);
  const size_t perPixel = size_t(std::max(0.0f, 2 * support + 1));
  c.pixel.reserve(size_t(dstLen) * perPixel);
  c.weight.reserve(size_t(dstLen) * perPixel);
  for (int i = 0; i < dstLen; ++i) {
    c.start.push_back(uint32_t(c.pixel.size()));
    const float centre = (dstLen == 1 && srcLen > 1) ? float(srcLen - 1) / 2.0f : float(i) / scale;
    const int64_t left = int64_t(std::floor(centre - support));
    const int64_t right = int64_t(std::ceil(centre + support));
    for (int64_t j = left; j <= right; ++j) {
      const float weight = shrink ? filter((centre - float(j)) * scale) * scale : filter(centre - float(j));
      if (weight == 0.0f) continue;
      c.pixel.push_back(Mirror(j, srcLen));
      c.weight.push_back(weight);
    }
  }
  c.start.push_back(uint32_t(c.pixel.size()));
  return c;
}

// Four floats to bytes: limited to 0..255, rounded to nearest with halves to even (the
// processor's default rounding mode, the one nearbyint uses too).
inline __m128i ToBytes(__m128 a, __m128 b, __m128 c, __m128 d) {
  const __m128 lo = _mm_setzero_ps();
  const __m128 hi = _mm_set1_ps(255.0f);
  const __m128i ia = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(a, lo), hi));
  const __m128i ib = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(b, lo), hi));
  const __m128i ic = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(c, lo), hi));
  const __m128i id = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(d, lo), hi));
  return _mm_packus_epi16(_mm_packs_epi32(ia, ib), _mm_packs_epi32(ic, id));
}

// The first three bytes of v as the floats of a pixel (the fourth lane holds the next byte and
// is never used).
inline __m128 PixelFloats(__m128i v) {
  const __m128i z = _mm_setzero_si128();
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(v, z), z));
}

// One 24-bit source row as four floats per pixel (blue, green, red, unused).
void RowToFloats(const uint8_t* src, int width, float* out) {
  int x = 0;
  // Sixteen bytes are read from pixel x on: they must lie inside the row's 3 x width bytes.
  for (; x + 6 <= width; x += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * x));
    _mm_storeu_ps(out + 4 * x, PixelFloats(v));
    _mm_storeu_ps(out + 4 * x + 4, PixelFloats(_mm_srli_si128(v, 3)));
    _mm_storeu_ps(out + 4 * x + 8, PixelFloats(_mm_srli_si128(v, 6)));
    _mm_storeu_ps(out + 4 * x + 12, PixelFloats(_mm_srli_si128(v, 9)));
  }
  for (; x < width; ++x)
    _mm_storeu_ps(out + 4 * x, _mm_setr_ps(float(src[3 * x]), float(src[3 * x + 1]), float(src[3 * x + 2]), 0.0f));
}

// First pass over one row: the weighted sums of every destination column, in list order, as
// bytes. out has room for one byte beyond the row.
void ResampleRow(const float* row, const Contributors& cols, int dstW, uint8_t* out) {
  for (int i = 0; i < dstW; ++i) {
    __m128 acc = _mm_setzero_ps();
    for (uint32_t k = cols.start[i]; k < cols.start[i + 1]; ++k)
      acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(cols.weight[k]), _mm_loadu_ps(row + 4 * cols.pixel[k])));
    const __m128i bytes = ToBytes(acc, acc, acc, acc);
    const uint32_t pixel = uint32_t(_mm_cvtsi128_si32(bytes));
    std::memcpy(out + 3 * i, &pixel, 4);
  }
}

// Second pass for one destination row: the weighted sums of the first-pass rows, sixteen bytes
// at a time. Each byte's sum runs over the rows in list order, as the column-by-column form
// would take it. Rows and out are readable and writable to a multiple of 16 bytes.
void ResampleColumns(const uint8_t* const* rows, const float* weights, size_t count, size_t bytes, uint8_t* out) {
  const __m128i z = _mm_setzero_si128();
  for (size_t b = 0; b < bytes; b += 16) {
    __m128 a0 = _mm_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
    for (size_t k = 0; k < count; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + b));
      const __m128i lo = _mm_unpacklo_epi8(v, z);
      const __m128i hi = _mm_unpackhi_epi8(v, z);
      const __m128 w = _mm_set1_ps(weights[k]);
      a0 = _mm_add_ps(a0, _mm_mul_ps(w, _mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, z))));
      a1 = _mm_add_ps(a1, _mm_mul_ps(w, _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, z))));
      a2 = _mm_add_ps(a2, _mm_mul_ps(w, _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, z))));
      a3 = _mm_add_ps(a3, _mm_mul_ps(w, _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, z))));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + b), ToBytes(a0, a1, a2, a3));
  }
}

size_t RoundUp16(size_t n) { return (n + 15) & ~size_t(15); }

// The first-pass rows, made when a destination row first needs them and dropped after the
// last destination row that uses them, so only the rows in reach of the kernel are held.
class RowCache {
 public:
  RowCache(const TBitmap& source, const Contributors& cols, const Contributors& rows, int dstW)
      : source_(source), cols_(cols), dstW_(dstW), bytes_(RoundUp16(size_t(dstW) * 3 + 1)),
        floats_(new float[size_t(source.Width()) * 4]),
        slot_(size_t(source.Height()), kNotMade), lastUse_(size_t(source.Height()), -1) {
    const int dstH = int(rows.start.size()) - 1;
    for (int r = 0; r < dstH; ++r)
      for (uint32_t k = rows.start[r]; k < rows.start[r + 1]; ++k) lastUse_[size_t(rows.pixel[k])] = r;
    // The most rows alive at once must fit the caps of a decoded image, as a whole first-pass
    // image would have to.
    enum : uint8_t { kUnseen, kLive, kGone };
    std::vector<uint8_t> state(size_t(source.Height()), kUnseen);
    int live = 0, peak = 0;
    for (int r = 0; r < dstH; ++r) {
      for (uint32_t k = rows.start[r]; k < rows.start[r + 1]; ++k)
        if (state[size_t(rows.pixel[k])] == kUnseen) {
          state[size_t(rows.pixel[k])] = kLive;
          peak = std::max(peak, ++live);
        }
      for (uint32_t k = rows.start[r]; k < rows.start[r + 1]; ++k)
        if (state[size_t(rows.pixel[k])] == kLive && lastUse_[size_t(rows.pixel[k])] == r) {
          state[size_t(rows.pixel[k])] = kGone;
          --live;
        }
    }
    CheckBitmapSize(dstW, peak, pf24bit);
  }

  const uint8_t* Row(int j) {
    int32_t& slot = slot_[size_t(j)];
    if (slot == kNotMade) {
      if (free_.empty()) {
        pool_.emplace_back(new uint8_t[bytes_]());
        free_.push_back(int32_t(pool_.size() - 1));
      }
      slot = free_.back();
      free_.pop_back();
      RowToFloats(source_.ScanLine(j), source_.Width(), floats_.get());
      ResampleRow(floats_.get(), cols_, dstW_, pool_[size_t(slot)].get());
    }
    return pool_[size_t(slot)].get();
  }

  // Frees the rows whose last user was destination row r.
  void Done(int r, const Contributors& rows) {
    for (uint32_t k = rows.start[r]; k < rows.start[r + 1]; ++k) {
      const size_t j = size_t(rows.pixel[k]);
      if (lastUse_[j] == r && slot_[j] >= 0) {
        free_.push_back(slot_[j]);
        slot_[j] = kDropped;
      }
    }
  }

  size_t Bytes() const { return bytes_; }

 private:
  static constexpr int32_t kNotMade = -1;
  static constexpr int32_t kDropped = -2;

  const TBitmap& source_;
  const Contributors& cols_;
  const int dstW_;
  const size_t bytes_;
  std::unique_ptr<float[]> floats_;
  std::vector<int32_t> slot_;
  std::vector<int> lastUse_;
  std::vector<std::unique_ptr<uint8_t[]>> pool_;
  std::vector<int32_t> free_;
};

}  // namespace

TBitmap Resampled(TBitmap& source, int dstW, int dstH, TFilterProc filter, float filterWidth) {
  const int srcW = source.Width(), srcH = source.Height();
  if (srcW < 1 || srcH < 1) throw Exception(WideString(msg::kSourceBitmapTooSmall));

  // Work on a 24-bit copy when the source has another format; it replaces the source only when
  // everything has succeeded.
  TBitmap converted;
  const bool convert = source.PixelFormat() != pf24bit;
  if (convert) {
    converted = source;
    converted.SetPixelFormat(pf24bit);
  }
  const TBitmap& src = convert ? converted : source;

  CheckBitmapSize(dstW, dstH, pf24bit);
  TBitmapBuilder result(dstW, dstH, pf24bit);
  if (dstW > 0 && dstH > 0) {
    const Contributors cols = BuildContributors(srcW, dstW, filter, filterWidth);
    const Contributors rows = BuildContributors(srcH, dstH, filter, filterWidth);
    RowCache cache(src, cols, rows, dstW);
    const size_t rowBytes = size_t(dstW) * 3;
    std::unique_ptr<uint8_t[]> out(new uint8_t[cache.Bytes()]);
    std::vector<const uint8_t*> lines;
    for (int r = 0; r < dstH; ++r) {
      lines.clear();
      for (uint32_t k = rows.start[r]; k < rows.start[r + 1]; ++k) lines.push_back(cache.Row(rows.pixel[k]));
      ResampleColumns(lines.data(), rows.weight.data() + rows.start[r], lines.size(), rowBytes, out.get());
      std::memcpy(result.Row(r), out.get(), rowBytes);
      cache.Done(r, rows);
    }
  }
  TBitmap done = result.Take();
  if (convert) source = std::move(converted);
  return done;
}

void ResampleBitmap(TBitmap& source, TBitmap& dest, TFilterProc filter, float filterWidth) {
  TBitmap done = Resampled(source, dest.Width(), dest.Height(), filter, filterWidth);
  dest = std::move(done);
}

}  // namespace vl

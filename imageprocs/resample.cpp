#include "imageprocs/resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <numbers>
#include <vector>

#include "imageprocs/messages.h"
#include "imageprocs/resample_passes.h"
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

size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

struct FreeAligned {
  void operator()(void* p) const noexcept { std::free(p); }
};
using AlignedBlock = std::unique_ptr<uint8_t[], FreeAligned>;

// Zeroed bytes starting on a 64-byte boundary, for vector loads of any width.
AlignedBlock NewAligned(size_t bytes) {
  bytes = RoundUp(std::max<size_t>(bytes, 1), 64);
  void* p = std::aligned_alloc(64, bytes);
  if (!p) throw std::bad_alloc();
  std::memset(p, 0, bytes);
  return AlignedBlock(static_cast<uint8_t*>(p));
}

// The first-pass rows, made a group of FirstPassRows() source rows at a time when a destination
// row first needs one of them, and dropped after the last destination row that uses them, so
// only the rows in reach of the kernel are held.
class RowCache {
 public:
  RowCache(const TBitmap& source, const Contributors& cols, const Contributors& rows, int dstW, size_t floatBudget)
      : source_(source), cols_(cols), rows_(rows), group_(FirstPassRows()), values_(size_t(dstW) * 3),
        padded_(RoundUp(values_ + 1, 16)), slot_(size_t(source.Height()), kNotMade),
        lastUse_(size_t(source.Height()), -1) {
    const int dstH = int(rows.start.size()) - 1;
    for (int r = 0; r < dstH; ++r)
      for (uint32_t k = rows.start[r]; k < rows.start[r + 1]; ++k) lastUse_[size_t(rows.pixel[k])] = r;
    const size_t peak = PeakLiveRows();
    floats_ = peak * padded_ * sizeof(float) <= floatBudget;
    // Rows kept as bytes must fit the caps of a decoded image, as a whole first-pass image would.
    if (!floats_) CheckBitmapSize(dstW, int64_t(peak), pf24bit);
    rowBytes_ = padded_ * (floats_ ? sizeof(float) : 1);
    scratch_ = NewAligned(FirstPassScratchBytes(size_t(source.Width())));
    discard_ = NewAligned(padded_ * sizeof(float));
    if (!floats_)
      for (size_t r = 0; r < group_; ++r) groupRows_.push_back(NewAligned(padded_ * sizeof(float)));
  }

  bool Floats() const { return floats_; }

  // Row j of the first pass: padded floats or bytes, by Floats().
  const uint8_t* Row(int j) {
    if (slot_[size_t(j)] == kNotMade) MakeGroup(size_t(j) / group_);
    return pool_[size_t(slot_[size_t(j)])].get();
  }

  // Frees the rows whose last user was destination row r.
  void Done(int r) {
    for (uint32_t k = rows_.start[r]; k < rows_.start[r + 1]; ++k) {
      const size_t j = size_t(rows_.pixel[k]);
      if (lastUse_[j] == r && slot_[j] >= 0) {
        free_.push_back(slot_[j]);
        slot_[j] = kDropped;
      }
    }
  }

 private:
  static constexpr int32_t kNotMade = -1;
  static constexpr int32_t kDropped = -2;

  // The most rows alive at once: a group's used rows live from when the group is made until
  // their last destination row.
  size_t PeakLiveRows() const {
    const size_t h = lastUse_.size();
    std::vector<uint8_t> made((h + group_ - 1) / group_, 0), gone(h, 0);
    size_t live = 0, peak = 0;
    for (size_t r = 0; r + 1 < rows_.start.size(); ++r) {
      for (uint32_t k = rows_.start[r]; k < rows_.start[r + 1]; ++k) {
        const size_t g = size_t(rows_.pixel[k]) / group_;
        if (made[g]) continue;
        made[g] = 1;
        for (size_t j = g * group_; j < std::min(h, (g + 1) * group_); ++j) live += lastUse_[j] >= 0;
        peak = std::max(peak, live);
      }
      for (uint32_t k = rows_.start[r]; k < rows_.start[r + 1]; ++k) {
        const size_t j = size_t(rows_.pixel[k]);
        if (lastUse_[j] == int(r) && !gone[j]) {
          gone[j] = 1;
          --live;
        }
      }
    }
    return peak;
  }

  int32_t TakeSlot() {
    if (free_.empty()) {
      pool_.push_back(NewAligned(rowBytes_));
      return int32_t(pool_.size() - 1);
    }
    const int32_t slot = free_.back();
    free_.pop_back();
    return slot;
  }

  void MakeGroup(size_t g) {
    const size_t first = g * group_;
    const size_t count = std::min(group_, size_t(source_.Height()) - first);
    std::vector<const uint8_t*> in(group_, nullptr);
    std::vector<float*> out(group_, reinterpret_cast<float*>(discard_.get()));
    for (size_t r = 0; r < count; ++r) {
      in[r] = source_.ScanLine(int(first + r));
      if (lastUse_[first + r] < 0) {
        slot_[first + r] = kDropped;  // no destination row uses it
        continue;
      }
      slot_[first + r] = TakeSlot();
      out[r] = floats_ ? reinterpret_cast<float*>(pool_[size_t(slot_[first + r])].get())
                       : reinterpret_cast<float*>(groupRows_[r].get());
    }
    const TContributorSpan cols{cols_.start.data(), cols_.pixel.data(), cols_.weight.data()};
    FirstPass(in.data(), count, size_t(source_.Width()), cols, values_ / 3, reinterpret_cast<float*>(scratch_.get()),
              out.data());
    if (floats_) return;
    // The sums are whole numbers within 0..255 already.
    for (size_t r = 0; r < count; ++r) {
      if (slot_[first + r] < 0) continue;
      uint8_t* to = pool_[size_t(slot_[first + r])].get();
      for (size_t e = 0; e < values_; ++e) to[e] = uint8_t(out[r][e]);
    }
  }

  const TBitmap& source_;
  const Contributors& cols_;
  const Contributors& rows_;
  const size_t group_;
  const size_t values_;  // first-pass values in a row: three a destination pixel
  const size_t padded_;  // the same rounded up for the vector loads
  bool floats_ = true;
  size_t rowBytes_ = 0;
  AlignedBlock scratch_;
  AlignedBlock discard_;  // where the sums of rows nobody uses go
  std::vector<AlignedBlock> groupRows_;  // float rows of a group, for rows kept as bytes
  std::vector<int32_t> slot_;
  std::vector<int> lastUse_;
  std::vector<AlignedBlock> pool_;
  std::vector<int32_t> free_;
};

}  // namespace

TBitmap ResampledWithin(TBitmap& source, int dstW, int dstH, TFilterProc filter, float filterWidth,
                        size_t floatBudget) {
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
    // A square scaled to a square weighs its rows as its columns.
    const Contributors rows =
        srcH == srcW && dstH == dstW ? cols : BuildContributors(srcH, dstH, filter, filterWidth);
    RowCache cache(src, cols, rows, dstW, floatBudget);
    const size_t values = size_t(dstW) * 3;
    std::vector<const uint8_t*> byteLines;
    std::vector<const float*> floatLines;
    for (int r = 0; r < dstH; ++r) {
      byteLines.clear();
      floatLines.clear();
      for (uint32_t k = rows.start[r]; k < rows.start[r + 1]; ++k) {
        const uint8_t* line = cache.Row(rows.pixel[k]);
        if (cache.Floats())
          floatLines.push_back(reinterpret_cast<const float*>(line));
        else
          byteLines.push_back(line);
      }
      const float* weights = rows.weight.data() + rows.start[r];
      const size_t count = rows.start[r + 1] - rows.start[r];
      if (cache.Floats())
        SecondPass(floatLines.data(), weights, count, values, result.Row(r));
      else
        SecondPass(byteLines.data(), weights, count, values, result.Row(r));
      cache.Done(r);
    }
  }
  TBitmap done = result.Take();
  if (convert) source = std::move(converted);
  return done;
}

TBitmap Resampled(TBitmap& source, int dstW, int dstH, TFilterProc filter, float filterWidth) {
  return ResampledWithin(source, dstW, dstH, filter, filterWidth, kFirstPassFloatBudget);
}

void ResampleBitmap(TBitmap& source, TBitmap& dest, TFilterProc filter, float filterWidth) {
  TBitmap done = Resampled(source, dest.Width(), dest.Height(), filter, filterWidth);
  dest = std::move(done);
}

}  // namespace vl

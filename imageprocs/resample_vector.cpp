// The passes of the resampler, compiled once per instruction set (Highway includes this file
// into itself for each); see resample_passes.h.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "imageprocs/resample_vector.cpp"
#include <hwy/foreach_target.h>  // must come before highway.h

#include <hwy/highway.h>

#include <cmath>
#include <cstring>

#include "imageprocs/resample_passes.h"

HWY_BEFORE_NAMESPACE();
namespace vl {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using FloatTag = hn::ScalableTag<float>;

// Rounded to whole numbers, halves to even, in the default rounding mode. (The one-lane build
// of Highway rounds by adding one half, which is wrong just below a half.)
template <class D>
HWY_INLINE hn::VFromD<D> RoundEven(D d, hn::VFromD<D> v) {
#if HWY_TARGET == HWY_SCALAR
  return hn::Set(d, std::nearbyint(hn::GetLane(v)));
#else
  (void)d;
  return hn::Round(v);
#endif
}

template <class D>
HWY_INLINE hn::VFromD<hn::RebindToSigned<D>> NearestInt32(D d, hn::VFromD<D> v) {
  const hn::RebindToSigned<D> di;
#if HWY_TARGET == HWY_SCALAR
  (void)d;
  return hn::Set(di, int32_t(std::nearbyint(hn::GetLane(v))));
#else
  (void)d;
  (void)di;
  return hn::NearestInt(v);
#endif
}

size_t FirstPassRowsImpl() { return hn::Lanes(FloatTag()); }

#if HWY_TARGET != HWY_SCALAR
// Sixteen bytes of each of the rows, one row to each 128-bit block of the vector.
template <class D>
HWY_INLINE hn::VFromD<D> LoadBlocks(D d, const uint8_t* const* rows, size_t offset) {
  if constexpr (hn::MaxLanes(D()) <= 16) {
    return hn::LoadU(d, rows[0] + offset);
  } else {
    const hn::Half<D> dh;
    return hn::Combine(d, LoadBlocks(dh, rows + hn::MaxLanes(dh) / 16, offset), LoadBlocks(dh, rows, offset));
  }
}
#endif

// Source pixel x of row r of the group goes to scratch[(x * group + r) * 4 ...] as four floats
// (blue, green, red, 0): one vector load then takes one pixel of several rows. A store writes one
// pixel of as many rows as a vector holds, so the scratch is written in whole vectors.
void SpreadRows(const uint8_t* const* rows, size_t width, size_t group, float* scratch) {
  size_t x = 0;
#if HWY_TARGET != HWY_SCALAR
  const FloatTag df;
  const hn::RebindToSigned<FloatTag> di;
  const hn::Repartition<uint8_t, FloatTag> d8;
  const size_t blockRows = hn::Lanes(df) / 4;
  // Byte indexes that move pixel j of the four in a block into the low bytes of three 32-bit
  // lanes (0x80 gives 0).
  alignas(16) static constexpr uint8_t kSpread[4][16] = {
      {0, 128, 128, 128, 1, 128, 128, 128, 2, 128, 128, 128, 128, 128, 128, 128},
      {3, 128, 128, 128, 4, 128, 128, 128, 5, 128, 128, 128, 128, 128, 128, 128},
      {6, 128, 128, 128, 7, 128, 128, 128, 8, 128, 128, 128, 128, 128, 128, 128},
      {9, 128, 128, 128, 10, 128, 128, 128, 11, 128, 128, 128, 128, 128, 128, 128},
  };
  const auto spread0 = hn::LoadDup128(d8, kSpread[0]), spread1 = hn::LoadDup128(d8, kSpread[1]);
  const auto spread2 = hn::LoadDup128(d8, kSpread[2]), spread3 = hn::LoadDup128(d8, kSpread[3]);
  const size_t step = group * 4;
  // Sixteen bytes are read from pixel x on: they must lie inside the row's 3 x width bytes.
  for (; x + 6 <= width; x += 4) {
    float* to = scratch + x * step;
    for (size_t r = 0; r < group; r += blockRows, to += 4 * blockRows) {
      const auto v = LoadBlocks(d8, rows + r, 3 * x);
      hn::Store(hn::ConvertTo(df, hn::BitCast(di, hn::TableLookupBytesOr0(v, spread0))), df, to);
      hn::Store(hn::ConvertTo(df, hn::BitCast(di, hn::TableLookupBytesOr0(v, spread1))), df, to + step);
      hn::Store(hn::ConvertTo(df, hn::BitCast(di, hn::TableLookupBytesOr0(v, spread2))), df, to + 2 * step);
      hn::Store(hn::ConvertTo(df, hn::BitCast(di, hn::TableLookupBytesOr0(v, spread3))), df, to + 3 * step);
    }
  }
#endif
  for (; x < width; ++x) {
    for (size_t r = 0; r < group; ++r) {
      float* p = scratch + (x * group + r) * 4;
      const uint8_t* from = rows[r] + 3 * x;
      p[0] = float(from[0]);
      p[1] = float(from[1]);
      p[2] = float(from[2]);
      p[3] = 0.0f;
    }
  }
}

#if HWY_TARGET != HWY_SCALAR
// Stores the blocks of four lanes of v, one pixel of one row each, at out[b] + offset.
template <class D>
HWY_INLINE void StoreQuads(D d, hn::VFromD<D> v, float* const* out, size_t offset) {
  if constexpr (hn::MaxLanes(D()) <= 4) {
    hn::StoreU(v, d, out[0] + offset);
  } else {
    const hn::Half<D> dh;
    StoreQuads(dh, hn::LowerHalf(dh, v), out, offset);
    StoreQuads(dh, hn::UpperHalf(dh, v), out + hn::MaxLanes(dh) / 4, offset);
  }
}
#endif

// Four vectors hold one pixel (four lanes) of every row of the group, so a tap is one broadcast
// weight and four independent multiply-adds.
void FirstPassImpl(const uint8_t* const* rows, size_t count, size_t width, TContributorSpan cols, size_t dstW,
                   float* scratch, float* const* out) {
  const FloatTag df;
  const size_t n = hn::Lanes(df);
  static_assert(hn::MaxLanes(FloatTag()) == 1 || hn::MaxLanes(FloatTag()) % 4 == 0, "whole pixels per vector");
  // A group short of rows repeats its last one; those sums go nowhere.
  const uint8_t* source[hn::MaxLanes(FloatTag())];
  for (size_t r = 0; r < n; ++r) source[r] = rows[r < count ? r : count - 1];
  SpreadRows(source, width, n, scratch);
  const size_t slice = 4 * n;
  const auto zero = hn::Zero(df);
  const auto top = hn::Set(df, 255.0f);
  for (size_t i = 0; i < dstW; ++i) {
    auto a0 = zero, a1 = zero, a2 = zero, a3 = zero;
    for (uint32_t k = cols.start[i]; k < cols.start[i + 1]; ++k) {
      const auto w = hn::Set(df, cols.weight[k]);
      const float* p = scratch + size_t(cols.pixel[k]) * slice;
      a0 = hn::Add(a0, hn::Mul(w, hn::Load(df, p)));
      a1 = hn::Add(a1, hn::Mul(w, hn::Load(df, p + n)));
      a2 = hn::Add(a2, hn::Mul(w, hn::Load(df, p + 2 * n)));
      a3 = hn::Add(a3, hn::Mul(w, hn::Load(df, p + 3 * n)));
    }
    a0 = RoundEven(df, hn::Min(hn::Max(a0, zero), top));
    a1 = RoundEven(df, hn::Min(hn::Max(a1, zero), top));
    a2 = RoundEven(df, hn::Min(hn::Max(a2, zero), top));
    a3 = RoundEven(df, hn::Min(hn::Max(a3, zero), top));
    // Four floats go to each row at 3 x i; the fourth is overwritten by the next pixel.
    const size_t offset = 3 * i;
#if HWY_TARGET != HWY_SCALAR
    const size_t rowsPerVector = n / 4;
    StoreQuads(df, a0, out, offset);
    StoreQuads(df, a1, out + rowsPerVector, offset);
    StoreQuads(df, a2, out + 2 * rowsPerVector, offset);
    StoreQuads(df, a3, out + 3 * rowsPerVector, offset);
#else
    // One lane: the four vectors are the four floats of the one row's pixel.
    hn::StoreU(a0, df, out[0] + offset);
    hn::StoreU(a1, df, out[0] + offset + 1);
    hn::StoreU(a2, df, out[0] + offset + 2);
    hn::StoreU(a3, df, out[0] + offset + 3);
#endif
  }
}

template <class D>
HWY_INLINE hn::VFromD<D> LoadValues(D d, const float* p) {
  return hn::LoadU(d, p);
}

template <class D>
HWY_INLINE hn::VFromD<D> LoadValues(D d, const uint8_t* p) {
  const hn::RebindToSigned<D> di;
  const hn::Rebind<uint8_t, D> d8;
  return hn::ConvertTo(d, hn::PromoteTo(di, hn::LoadU(d8, p)));
}

// Four vectors of values at a time, each value's sum over the rows in order.
template <typename T>
void SecondPassOf(const T* const* rows, const float* weights, size_t count, size_t values, uint8_t* out) {
  const FloatTag df;
  const hn::RebindToSigned<FloatTag> di;
  const hn::Rebind<uint8_t, FloatTag> d8;
  const size_t n = hn::Lanes(df);
  size_t e = 0;
  // NearestInt rounds halves to even; the demotion to bytes limits to 0..255, which is the same
  // as limiting first (a value just above 255 or below 0 rounds to the limit or beyond it).
  for (; e + 4 * n <= values; e += 4 * n) {
    auto a0 = hn::Zero(df), a1 = a0, a2 = a0, a3 = a0;
    for (size_t k = 0; k < count; ++k) {
      const auto w = hn::Set(df, weights[k]);
      const T* p = rows[k] + e;
      a0 = hn::Add(a0, hn::Mul(w, LoadValues(df, p)));
      a1 = hn::Add(a1, hn::Mul(w, LoadValues(df, p + n)));
      a2 = hn::Add(a2, hn::Mul(w, LoadValues(df, p + 2 * n)));
      a3 = hn::Add(a3, hn::Mul(w, LoadValues(df, p + 3 * n)));
    }
    hn::StoreU(hn::DemoteTo(d8, NearestInt32(df, a0)), d8, out + e);
    hn::StoreU(hn::DemoteTo(d8, NearestInt32(df, a1)), d8, out + e + n);
    hn::StoreU(hn::DemoteTo(d8, NearestInt32(df, a2)), d8, out + e + 2 * n);
    hn::StoreU(hn::DemoteTo(d8, NearestInt32(df, a3)), d8, out + e + 3 * n);
  }
  for (; e < values; e += n) {
    auto a = hn::Zero(df);
    for (size_t k = 0; k < count; ++k) a = hn::Add(a, hn::Mul(hn::Set(df, weights[k]), LoadValues(df, rows[k] + e)));
    uint8_t bytes[hn::MaxLanes(FloatTag())];
    hn::StoreU(hn::DemoteTo(d8, NearestInt32(df, a)), d8, bytes);
    std::memcpy(out + e, bytes, values - e < n ? values - e : n);
  }
  (void)di;
}

void SecondPassFloatsImpl(const float* const* rows, const float* weights, size_t count, size_t values,
                          uint8_t* out) {
  SecondPassOf(rows, weights, count, values, out);
}

void SecondPassBytesImpl(const uint8_t* const* rows, const float* weights, size_t count, size_t values,
                         uint8_t* out) {
  SecondPassOf(rows, weights, count, values, out);
}

}  // namespace HWY_NAMESPACE
}  // namespace vl
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vl {

HWY_EXPORT(FirstPassRowsImpl);
HWY_EXPORT(FirstPassImpl);
HWY_EXPORT(SecondPassFloatsImpl);
HWY_EXPORT(SecondPassBytesImpl);

size_t FirstPassRows() { return HWY_DYNAMIC_DISPATCH(FirstPassRowsImpl)(); }

size_t FirstPassScratchBytes(size_t width) { return width * FirstPassRows() * 4 * sizeof(float); }

void FirstPass(const uint8_t* const* rows, size_t count, size_t width, TContributorSpan cols, size_t dstW,
               float* scratch, float* const* out) {
  HWY_DYNAMIC_DISPATCH(FirstPassImpl)(rows, count, width, cols, dstW, scratch, out);
}

void SecondPass(const float* const* rows, const float* weights, size_t count, size_t values, uint8_t* out) {
  HWY_DYNAMIC_DISPATCH(SecondPassFloatsImpl)(rows, weights, count, values, out);
}

void SecondPass(const uint8_t* const* rows, const float* weights, size_t count, size_t values, uint8_t* out) {
  HWY_DYNAMIC_DISPATCH(SecondPassBytesImpl)(rows, weights, count, values, out);
}

}  // namespace vl
#endif

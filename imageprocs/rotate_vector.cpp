// The row kernels of rotate_rows.h, compiled once per instruction set (Highway includes this file
// into itself for each).
#undef HWY_TARGET_INCLUDE
// Naming this very file makes foreach_target.h include it again once per enabled instruction set;
// the #undef above clears any earlier value so this path is the one used.
#define HWY_TARGET_INCLUDE "imageprocs/rotate_vector.cpp"
#include <hwy/foreach_target.h>  // must come before highway.h

#include <hwy/highway.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imageprocs/rotate_rows.h"

// Everything up to HWY_AFTER_NAMESPACE is compiled once per target, each copy in its own
// HWY_NAMESPACE and with that target's attributes.
HWY_BEFORE_NAMESPACE();
namespace vl {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// One row's part of the mapping: the terms of y, worked out once.
template <typename T>
struct RowTerms {
  // A reference, so a RowTerms must not outlive the frame it was built from.
  const TRotationFrame<T>& f;
  T sdy, cdy;
  // The terms of y are worked out once per row, so Sx and Sy each cost one product and two sums
  // per pixel. They are grouped as in VectorRow, so both paths round alike.
  RowTerms(const TRotationFrame<T>& frame, int y) : f(frame) {
    const T dy = T(y) - f.cyD;
    sdy = f.sine * dy;
    cdy = f.cosine * dy;
  }
  T Sx(int x) const { return f.cosine * (T(x) - f.cxD) - sdy + f.cxS; }
  T Sy(int x) const { return f.sine * (T(x) - f.cxD) + cdy + f.cyS; }
};

// ---- one pixel at a time: the definition, also for the pixels at the source's edges ----

inline void CopyPixel(const uint8_t* from, int bytes, uint8_t* out) {
  // Byte by byte, because the pixel size (1, 3 or 4) is known only at run time.
  for (int c = 0; c < bytes; ++c) out[c] = from[c];
}

template <typename T>
void NearestPixel(const TRotationSource& s, T sx, T sy, const uint8_t* back, uint8_t* out) {
  // Under the default rounding mode nearbyint sends halves to even (2.5 to 2, 3.5 to 4), as
  // hn::Round does in VectorRow, so both paths pick the same pixel.
  const int rx = int(std::nearbyint(sx)), ry = int(std::nearbyint(sy));
  const bool inside = rx >= 0 && rx < s.width && ry >= 0 && ry < s.height;
  CopyPixel(inside ? s.bits + size_t(ry) * s.stride + size_t(rx) * size_t(s.bytes) : back, s.bytes, out);
}

template <typename T>
void BilinearPixel(const TRotationSource& s, T sx, T sy, const uint8_t* back, uint8_t* out) {
  // Floor rather than truncation: sx = -0.25 gives ix = -1 and fx = 0.75, so the background column
  // -1 weighs 0.25 and column 0 weighs 0.75.
  const T fx0 = std::floor(sx), fy0 = std::floor(sy);
  const int ix = int(fx0), iy = int(fy0);
  // All four neighbours outside: the background (its weighted sum rounds to it exactly).
  if (ix < -1 || iy < -1 || ix >= s.width || iy >= s.height) {
    CopyPixel(back, s.bytes, out);
    return;
  }
  // Example: sx = 4.3 gives ix = 4, with weight 0.7 for column 4 and 0.3 for column 5.
  const T fx = sx - fx0, fy = sy - fy0;
  const T wx[2] = {T(1) - fx, fx}, wy[2] = {T(1) - fy, fy};
  T sum[4] = {0, 0, 0, 0};
  for (int j = 0; j < 2; ++j) {
    const int row = iy + j;
    for (int i = 0; i < 2; ++i) {
      const int col = ix + i;
      // Neighbours outside the source read the background's bytes, so every edge blends with the
      // background in the same way.
      const bool inside = row >= 0 && row < s.height && col >= 0 && col < s.width;
      const uint8_t* p = inside ? s.bits + size_t(row) * s.stride + size_t(col) * size_t(s.bytes) : back;
      const T weight = wx[i] * wy[j];
      for (int c = 0; c < s.bytes; ++c) sum[c] += T(p[c]) * weight;
    }
  }
  // The clamp keeps sums that rounding in T pushed just past 0 or 255 within a byte.
  for (int c = 0; c < s.bytes; ++c) out[c] = uint8_t(std::nearbyint(std::clamp(sum[c], T(0), T(255))));
}

// The scalar definition. VectorRow hands it any vector that straddles a source edge, as well as
// the leftover pixels at the row's end.
template <typename T>
void PlainRow(const TRotationSource& s, const RowTerms<T>& m, int x0, int x1, bool bilinear, const uint8_t* back,
              uint8_t* out) {
  for (int x = x0; x < x1; ++x) {
    // out is the start of the whole row, so pixel x lies x times bytes into it.
    uint8_t* o = out + size_t(x) * size_t(s.bytes);
    if (bilinear)
      BilinearPixel(s, m.Sx(x), m.Sy(x), back, o);
    else
      NearestPixel(s, m.Sx(x), m.Sy(x), back, o);
  }
}

// ---- whole vectors of destination pixels ----

#if HWY_TARGET != HWY_SCALAR

// Lanes of T and the 32-bit lanes, as many, that index the source.
template <typename T>
struct Tags {
  // The int32 and uint8 tags are rebound to the lane count of T. For double, the int32 vector is
  // therefore half as wide, which is why ToInt32 and FromInt32 demote and promote.
  hn::ScalableTag<T> d;
  hn::Rebind<int32_t, hn::ScalableTag<T>> di;
  hn::Rebind<uint8_t, hn::ScalableTag<T>> d8;
};

template <class D, class DI>
HWY_INLINE hn::VFromD<DI> ToInt32(D, DI di, hn::VFromD<D> whole) {
  // Equal lane sizes (float) convert directly; the narrower int32 lanes under double need
  // DemoteTo.
  if constexpr (sizeof(hn::TFromD<D>) == 4)
    return hn::ConvertTo(di, whole);
  else
    return hn::DemoteTo(di, whole);
}

template <class D, class DI>
HWY_INLINE hn::VFromD<D> FromInt32(D d, DI, hn::VFromD<DI> v) {
  if constexpr (sizeof(hn::TFromD<D>) == 4)
    return hn::ConvertTo(d, v);
  else
    return hn::PromoteTo(d, v);
}

// Channel c (the byte at 8 c) of the gathered words.
template <int C, class D, class DI>
HWY_INLINE hn::VFromD<D> Channel(D d, DI di, hn::VFromD<DI> words) {
  // The channel is converted to T, so the blend is summed in T as in BilinearPixel.
  return FromInt32(d, di, hn::And(hn::ShiftRight<8 * C>(words), hn::Set(di, 0xFF)));
}

template <class DI, class D8>
HWY_INLINE hn::VFromD<D8> ToBytes(DI, D8 d8, hn::VFromD<DI> v) {
  // Values are already within 0..255 after blend's clamp, so the narrowing changes none of them.
  return hn::DemoteTo(d8, v);
}

// Writes the words' low `bytes` bytes, pixel after pixel.
template <class DI, class D8>
HWY_INLINE void StorePixels(DI di, D8 d8, hn::VFromD<DI> words, int bytes, uint8_t* out) {
  const auto mask = hn::Set(di, 0xFF);
  if (bytes == 4) {
    // At four bytes each gathered word is the whole pixel, stored as it is.
    hn::StoreU(words, di, reinterpret_cast<int32_t*>(out));
  } else if (bytes == 3) {
    // At three bytes, the low three bytes of each word are split into planes and interleaved
    // again. This writes exactly 3n bytes and nothing beyond the vector's pixels.
    hn::StoreInterleaved3(hn::DemoteTo(d8, hn::And(words, mask)),
                          hn::DemoteTo(d8, hn::And(hn::ShiftRight<8>(words), mask)),
                          hn::DemoteTo(d8, hn::And(hn::ShiftRight<16>(words), mask)), d8, out);
  } else {
    // At one byte, only the low byte of each word (the palette index) is kept.
    hn::StoreU(hn::DemoteTo(d8, hn::And(words, mask)), d8, out);
  }
}

template <typename T>
void VectorRow(const TRotationSource& s, const TRotationFrame<T>& f, int y, int x0, int x1, bool bilinear,
               const uint8_t* back, uint8_t* out) {
  const Tags<T> t;
  const auto& d = t.d;
  const auto& di = t.di;
  const auto& d8 = t.d8;
  // n is known only at run time for scalable vectors. backRun is sized by MaxLanes times the
  // largest pixel size to cover every n.
  const int n = int(hn::Lanes(d));
  const RowTerms<T> m(f, y);
  // The background of a whole vector of pixels.
  uint8_t backRun[hn::MaxLanes(hn::ScalableTag<T>()) * 4];
  // One vector of background pixels, copied whole when every lane falls outside the source.
  for (int i = 0; i < n; ++i) CopyPixel(back, s.bytes, backRun + i * s.bytes);
  const size_t runBytes = size_t(n) * size_t(s.bytes);
  const auto cosine = hn::Set(d, f.cosine), sine = hn::Set(d, f.sine), cxD = hn::Set(d, f.cxD);
  const auto sdy = hn::Set(d, m.sdy), cdy = hn::Set(d, m.cdy), cxS = hn::Set(d, f.cxS), cyS = hn::Set(d, f.cyS);
  const auto lastColumn = hn::Set(di, s.width - 1), height = hn::Set(di, s.height), lastRow = hn::Set(di, s.height - 1);
  const auto stride = hn::Set(di, int32_t(s.stride)), bytes = hn::Set(di, s.bytes);
  const auto* base = reinterpret_cast<const int32_t*>(s.bits);
  const auto zeroI = hn::Zero(di), oneI = hn::Set(di, 1), minusOne = hn::Set(di, -1);
  // A gathered word is the four bytes from a pixel's first, all within its row: the pixels
  // below endReadable (all of a row at four bytes a pixel, all but the last at three, all but
  // the last three at one).
  const auto endReadable = hn::Set(di, s.bytes == 4 ? s.width : s.bytes == 3 ? s.width - 1 : s.width - 3);
  int x = x0;
  // Only whole vectors are taken here; the last (x1 - x0) mod n pixels are left to the PlainRow
  // call after the loop.
  for (; x + n <= x1; x += n) {
    uint8_t* o = out + size_t(x) * size_t(s.bytes);
    // Lanes hold x, x + 1, ..., x + n - 1, and the terms are grouped as in RowTerms::Sx and Sy.
    const auto dx = hn::Sub(hn::Iota(d, T(x)), cxD);
    const auto sx = hn::Add(hn::Sub(hn::Mul(cosine, dx), sdy), cxS);
    const auto sy = hn::Add(hn::Add(hn::Mul(sine, dx), cdy), cyS);
    if (!bilinear) {
      const auto rx = ToInt32(d, di, hn::Round(sx)), ry = ToInt32(d, di, hn::Round(sy));
      // rx is tested against endReadable, not the width, so no gathered word reads past its row's
      // pixels. With width 10 at three bytes, endReadable is 9, so column 9 fails this test. It is
      // handled by PlainRow unless the whole vector lies outside.
      const auto inside = hn::And(hn::And(hn::Gt(rx, minusOne), hn::Lt(rx, endReadable)),
                                  hn::And(hn::Gt(ry, minusOne), hn::Lt(ry, height)));
      if (hn::AllTrue(di, inside)) {
        StorePixels(di, d8, hn::GatherOffset(di, base, hn::Add(hn::Mul(ry, stride), hn::Mul(rx, bytes))), s.bytes, o);
        continue;
      }
      // This test uses the true bounds. A vector that is neither wholly readable nor wholly
      // outside holds edge pixels.
      const auto outside = hn::Or(hn::Or(hn::Lt(rx, zeroI), hn::Gt(rx, lastColumn)),
                                  hn::Or(hn::Lt(ry, zeroI), hn::Gt(ry, lastRow)));
      if (hn::AllTrue(di, outside)) {
        std::memcpy(o, backRun, runBytes);
        continue;
      }
      // PlainRow indexes by x from the row's start, so it gets out, not o.
      PlainRow(s, m, x, x + n, bilinear, back, out);
      continue;
    }
    const auto fx0 = hn::Floor(sx), fy0 = hn::Floor(sy);
    const auto ix = ToInt32(d, di, fx0), iy = ToInt32(d, di, fy0);
    // Both columns ix and ix + 1 are read as words.
    const auto inside = hn::And(hn::And(hn::Gt(ix, minusOne), hn::Lt(hn::Add(ix, oneI), endReadable)),
                                hn::And(hn::Gt(iy, minusOne), hn::Lt(hn::Add(iy, oneI), height)));
    if (!hn::AllTrue(di, inside)) {
      // As in BilinearPixel, ix = -1 still reaches column 0, so only ix < -1 (or beyond the last
      // column or row) counts as outside.
      const auto outside = hn::Or(hn::Or(hn::Lt(ix, minusOne), hn::Gt(ix, lastColumn)),
                                  hn::Or(hn::Lt(iy, minusOne), hn::Gt(iy, lastRow)));
      if (hn::AllTrue(di, outside)) {
        std::memcpy(o, backRun, runBytes);
      } else {
        PlainRow(s, m, x, x + n, bilinear, back, out);
      }
      continue;
    }
    const auto fx = hn::Sub(sx, fx0), fy = hn::Sub(sy, fy0);
    const auto one = hn::Set(d, T(1));
    const auto wx0 = hn::Sub(one, fx), wy0 = hn::Sub(one, fy);
    // Weights are formed as column weight times row weight, the same products as wx[i] * wy[j] in
    // BilinearPixel.
    const auto w00 = hn::Mul(wx0, wy0), w10 = hn::Mul(fx, wy0), w01 = hn::Mul(wx0, fy), w11 = hn::Mul(fx, fy);
    // The byte offset of (ix, iy). The other three neighbours are one pixel, one row, and both
    // further on.
    const auto offset = hn::Add(hn::Mul(iy, stride), hn::Mul(ix, bytes));
    const auto v00 = hn::GatherOffset(di, base, offset);
    const auto v10 = hn::GatherOffset(di, base, hn::Add(offset, bytes));
    const auto v01 = hn::GatherOffset(di, base, hn::Add(offset, stride));
    const auto v11 = hn::GatherOffset(di, base, hn::Add(hn::Add(offset, stride), bytes));
    const auto zero = hn::Zero(d), top = hn::Set(d, T(255));
    // The terms are added in BilinearPixel's order (ix, iy), (ix + 1, iy), (ix, iy + 1), (ix + 1,
    // iy + 1), then clamped and rounded halves to even.
    const auto blend = [&](auto c00, auto c10, auto c01, auto c11) {
      auto sum = hn::Mul(c00, w00);
      sum = hn::Add(sum, hn::Mul(c10, w10));
      sum = hn::Add(sum, hn::Mul(c01, w01));
      sum = hn::Add(sum, hn::Mul(c11, w11));
      return ToInt32(d, di, hn::Round(hn::Min(hn::Max(sum, zero), top)));
    };
    const auto b = blend(Channel<0>(d, di, v00), Channel<0>(d, di, v10), Channel<0>(d, di, v01),
                         Channel<0>(d, di, v11));
    const auto g = blend(Channel<1>(d, di, v00), Channel<1>(d, di, v10), Channel<1>(d, di, v01),
                         Channel<1>(d, di, v11));
    const auto r = blend(Channel<2>(d, di, v00), Channel<2>(d, di, v10), Channel<2>(d, di, v01),
                         Channel<2>(d, di, v11));
    // Only 3 and 4 bytes reach the bilinear path, since TurnPixels asks for blending only above
    // one byte a pixel.
    if (s.bytes == 3) {
      hn::StoreInterleaved3(ToBytes(di, d8, b), ToBytes(di, d8, g), ToBytes(di, d8, r), d8, o);
    } else {
      // The fourth byte is blended like the colours, but only at four bytes a pixel.
      const auto a = blend(Channel<3>(d, di, v00), Channel<3>(d, di, v10), Channel<3>(d, di, v01),
                           Channel<3>(d, di, v11));
      hn::StoreInterleaved4(ToBytes(di, d8, b), ToBytes(di, d8, g), ToBytes(di, d8, r), ToBytes(di, d8, a), d8, o);
    }
  }
  // The leftover pixels, fewer than n of them, or the whole range when it is shorter than one
  // vector.
  PlainRow(s, m, x, x1, bilinear, back, out);
}

#endif

template <typename T>
void RotateRowOf(const TRotationSource& s, const TRotationFrame<T>& f, int y, int x0, int x1, bool bilinear,
                 const uint8_t* back, uint8_t* out) {
#if HWY_TARGET == HWY_SCALAR
  // The scalar target has no vectors, so it always takes the per-pixel definition.
  PlainRow(s, RowTerms<T>(f, y), x0, x1, bilinear, back, out);
#else
  VectorRow(s, f, y, x0, x1, bilinear, back, out);
#endif
}

// Plain, non-template functions, because HWY_EXPORT names one function per target.
void RotateRowFloat(const TRotationSource& s, const TRotationFrame<float>& f, int y, int x0, int x1, bool bilinear,
                    const uint8_t* back, uint8_t* out) {
  RotateRowOf(s, f, y, x0, x1, bilinear, back, out);
}

void RotateRowDouble(const TRotationSource& s, const TRotationFrame<double>& f, int y, int x0, int x1, bool bilinear,
                     const uint8_t* back, uint8_t* out) {
  RotateRowOf(s, f, y, x0, x1, bilinear, back, out);
}

}  // namespace HWY_NAMESPACE
}  // namespace vl
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vl {

// HWY_ONCE compiles this part only once; HWY_EXPORT gathers each target's copy into a table.
HWY_EXPORT(RotateRowFloat);
HWY_EXPORT(RotateRowDouble);

void RotateRow(const TRotationSource& source, const TRotationFrame<float>& frame, int y, int x0, int x1,
               bool bilinear, const uint8_t* back, uint8_t* out) {
  // HWY_DYNAMIC_DISPATCH calls the copy for the best target the processor supports, chosen at the
  // first call.
  HWY_DYNAMIC_DISPATCH(RotateRowFloat)(source, frame, y, x0, x1, bilinear, back, out);
}

void RotateRow(const TRotationSource& source, const TRotationFrame<double>& frame, int y, int x0, int x1,
               bool bilinear, const uint8_t* back, uint8_t* out) {
  HWY_DYNAMIC_DISPATCH(RotateRowDouble)(source, frame, y, x0, x1, bilinear, back, out);
}

}  // namespace vl
#endif

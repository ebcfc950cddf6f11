// The row kernels of pixel_vector.h, compiled once per instruction set (Highway includes this
// file into itself for each).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "imageprocs/pixel_vector.cpp"
#include <hwy/foreach_target.h>  // must come before highway.h

#include <hwy/highway.h>

#include <algorithm>

#include "imageprocs/colour_adjust.h"
#include "imageprocs/pixel_vector.h"

HWY_BEFORE_NAMESPACE();
namespace vl {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// ---- sharpen and blur ----

struct Tap {
  const uint8_t* row;  // already moved to the tap's column
  int32_t weight;
};

inline uint8_t DivideAndLimit(int32_t sum, int32_t divisor) {
  return uint8_t(std::clamp<int32_t>(sum / divisor, 0, 255));
}

void ConvolveRowImpl(const uint8_t* const rows[3], const int32_t weights[9], int32_t divisor, size_t from, size_t to,
                     uint8_t* out) {
  // Only the taps that weigh anything.
  Tap taps[9];
  size_t count = 0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      if (weights[3 * r + c] != 0) taps[count++] = Tap{rows[r] + 3 * c - 3, weights[3 * r + c]};
  const auto plain = [&](size_t o) {
    int32_t s = 0;
    for (size_t t = 0; t < count; ++t) s += taps[t].weight * taps[t].row[o];
    out[o] = DivideAndLimit(s, divisor);
  };
#if HWY_TARGET == HWY_SCALAR
  for (size_t o = from; o < to; ++o) plain(o);
#else
  const hn::ScalableTag<int16_t> d16;
  const hn::Rebind<uint8_t, decltype(d16)> d8;
  const hn::Half<decltype(d16)> dh16;
  const hn::Rebind<int32_t, decltype(dh16)> d32;
  const hn::Rebind<float, decltype(d32)> df;
  const hn::Rebind<uint8_t, decltype(d32)> dq8;
  const size_t n = hn::Lanes(d16);
  // The products and sums fit 16-bit lanes. The quotient is taken in single precision as the sum
  // times the divisor's reciprocal, moved 1/256 away from zero, and truncated. With sums of at
  // most 128 x 255 and a divisor of at most 128 the product lies within 0.0013 of the true
  // quotient; a quotient that is no whole number lies at least 1/128 (0.0078) from every whole
  // number, and the move (with its own rounding, under 0.001) keeps the product on the side of
  // a whole-number quotient that truncates to it, so the result is the integer division's. The
  // demotion to bytes limits to 0..255.
  const auto reciprocal = hn::Set(df, 1.0f / float(divisor));
  const auto nudge = hn::Set(df, 1.0f / 256.0f);
  const auto quotient = [&](auto sums) {
    const auto p = hn::Mul(hn::ConvertTo(df, sums), reciprocal);
    return hn::ConvertTo(d32, hn::Add(p, hn::CopySign(nudge, p)));
  };
  const auto vectorAt = [&](size_t o) {
    auto s = hn::Zero(d16);
    for (size_t t = 0; t < count; ++t) {
      const auto v = hn::PromoteTo(d16, hn::LoadU(d8, taps[t].row + o));
      s = hn::Add(s, hn::Mul(v, hn::Set(d16, int16_t(taps[t].weight))));
    }
    hn::StoreU(hn::DemoteTo(dq8, quotient(hn::PromoteTo(d32, hn::LowerHalf(dh16, s)))), dq8, out + o);
    hn::StoreU(hn::DemoteTo(dq8, quotient(hn::PromoteTo(d32, hn::UpperHalf(dh16, s)))), dq8, out + o + n / 2);
  };
  if (to - from < n) {
    for (size_t o = from; o < to; ++o) plain(o);
    return;
  }
  size_t o = from;
  for (; o + n <= to; o += n) vectorAt(o);
  // The last bytes as one more vector that ends at to (some bytes again, to the same values).
  if (o < to) vectorAt(to - n);
#endif
}

// ---- brightness and contrast ----

void ShiftBytesImpl(uint8_t* bytes, const uint8_t* steps, size_t count, bool up) {
  const hn::ScalableTag<uint8_t> d;
  const size_t n = hn::Lanes(d);
  size_t i = 0;
  for (; i + n <= count; i += n) {
    const auto v = hn::LoadU(d, bytes + i), s = hn::LoadU(d, steps + i);
    hn::StoreU(up ? hn::SaturatedAdd(v, s) : hn::SaturatedSub(v, s), d, bytes + i);
  }
  for (; i < count; ++i) {
    const int v = up ? bytes[i] + steps[i] : bytes[i] - steps[i];
    bytes[i] = uint8_t(std::clamp(v, 0, 255));
  }
}

void ContrastBytesImpl(uint8_t* bytes, const uint8_t* apply, size_t count, uint8_t n, bool up) {
  size_t i = 0;
#if HWY_TARGET != HWY_SCALAR
  const hn::ScalableTag<int16_t> d16;
  const hn::RebindToUnsigned<decltype(d16)> du16;
  const hn::Rebind<uint8_t, decltype(d16)> d8;
  const size_t lanes = hn::Lanes(d16);
  // (128 - v) x step fits no 16-bit lane, but its quotient by 256 is the high half of
  // ((128 - v) x 256) x step, both factors within 16 bits unsigned.
  const auto step = hn::Set(du16, uint16_t(up ? 12 * (n - 50) : 6 * (50 - n)));
  const auto k127 = hn::Set(d16, 127), k128 = hn::Set(d16, 128), k255 = hn::Set(d16, 255), zero = hn::Zero(d16);
  for (; i + lanes <= count; i += lanes) {
    const auto value = hn::PromoteTo(d16, hn::LoadU(d8, bytes + i));
    const auto mirrored = hn::Gt(value, k127);
    const auto v = hn::IfThenElse(mirrored, hn::Sub(k255, value), value);
    const auto scaled = hn::BitCast(du16, hn::ShiftLeft<8>(hn::Sub(k128, v)));
    const auto q = hn::BitCast(d16, hn::MulHigh(scaled, step));
    const auto t = hn::Min(hn::Max(up ? hn::Sub(v, q) : hn::Add(v, q), zero), k127);
    const auto changed = hn::IfThenElse(mirrored, hn::Sub(k255, t), t);
    const auto take = hn::Ne(hn::PromoteTo(d16, hn::LoadU(d8, apply + i)), zero);
    hn::StoreU(hn::DemoteTo(d8, hn::IfThenElse(take, changed, value)), d8, bytes + i);
  }
#endif
  for (; i < count; ++i)
    if (apply[i]) AdjustByte(bytes[i], n, up, amContrastFast);
}

// ---- greyscale ----

void GreyRowImpl(const uint8_t* pixels, size_t width, int step, uint8_t* grey) {
  size_t x = 0;
#if HWY_TARGET != HWY_SCALAR
  const hn::ScalableTag<uint16_t> d16;
  const hn::RebindToSigned<decltype(d16)> di16;
  const hn::Rebind<uint8_t, decltype(d16)> d8;
  const size_t n = hn::Lanes(d16);
  // x div 3 = (x x 43691) >> 17 for every x up to 765 (and far beyond).
  const auto third = hn::Set(d16, uint16_t(43691));
  const auto average = [&](auto b, auto g, auto r) {
    const auto sum = hn::Add(hn::Add(hn::PromoteTo(d16, b), hn::PromoteTo(d16, g)), hn::PromoteTo(d16, r));
    return hn::DemoteTo(d8, hn::BitCast(di16, hn::ShiftRight<1>(hn::MulHigh(sum, third))));
  };
  hn::VFromD<decltype(d8)> b, g, r, a;
  if (step == 3) {
    for (; x + n <= width; x += n) {
      hn::LoadInterleaved3(d8, pixels + 3 * x, b, g, r);
      hn::StoreU(average(b, g, r), d8, grey + x);
    }
  } else {
    for (; x + n <= width; x += n) {
      hn::LoadInterleaved4(d8, pixels + 4 * x, b, g, r, a);
      hn::StoreU(average(b, g, r), d8, grey + x);
    }
  }
#endif
  for (; x < width; ++x) {
    const uint8_t* p = pixels + x * size_t(step);
    grey[x] = uint8_t((p[0] + p[1] + p[2]) / 3);
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace vl
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vl {

HWY_EXPORT(ConvolveRowImpl);
HWY_EXPORT(ShiftBytesImpl);
HWY_EXPORT(ContrastBytesImpl);
HWY_EXPORT(GreyRowImpl);

void ConvolveRow(const uint8_t* const rows[3], const int32_t weights[9], int32_t divisor, size_t from, size_t to,
                 uint8_t* out) {
  HWY_DYNAMIC_DISPATCH(ConvolveRowImpl)(rows, weights, divisor, from, to, out);
}

void ShiftBytes(uint8_t* bytes, const uint8_t* steps, size_t count, bool up) {
  HWY_DYNAMIC_DISPATCH(ShiftBytesImpl)(bytes, steps, count, up);
}

void ContrastBytes(uint8_t* bytes, const uint8_t* apply, size_t count, uint8_t n, bool up) {
  HWY_DYNAMIC_DISPATCH(ContrastBytesImpl)(bytes, apply, count, n, up);
}

void GreyRow(const uint8_t* pixels, size_t width, int step, uint8_t* grey) {
  HWY_DYNAMIC_DISPATCH(GreyRowImpl)(pixels, width, step, grey);
}

}  // namespace vl
#endif

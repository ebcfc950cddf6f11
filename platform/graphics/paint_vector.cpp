// The row kernels of paint_vector.h, compiled once per instruction set (Highway includes this
// file into itself for each).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/graphics/paint_vector.cpp"
#include <hwy/foreach_target.h>  // must come before highway.h

#include <hwy/highway.h>

#include "platform/graphics/paint_vector.h"

HWY_BEFORE_NAMESPACE();
namespace vl {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

inline bool Shows(const uint8_t* p, const uint8_t* colour) {
  return p[0] == colour[0] && p[1] == colour[1] && p[2] == colour[2];
}

size_t SameNeedsEnd24Impl(const uint8_t* pixels, const uint8_t* marks, size_t from, size_t to, const uint8_t* hole) {
  const int needs = Needs24(pixels + 3 * from, marks[from], hole);
  size_t x = from + 1;
#if HWY_TARGET != HWY_SCALAR
  const hn::ScalableTag<uint8_t> d;
  const size_t n = hn::Lanes(d);
  const auto shown = hn::Set(d, uint8_t(255));
  const auto wanted = hn::Set(d, uint8_t(needs));
  const auto one = hn::Set(d, uint8_t(1)), two = hn::Set(d, uint8_t(2));
  const auto zero = hn::Zero(d);
  if (hole) {
    const auto hb = hn::Set(d, hole[0]), hg = hn::Set(d, hole[1]), hr = hn::Set(d, hole[2]);
    hn::VFromD<decltype(d)> b, g, r;
    for (; x + n <= to; x += n) {
      hn::LoadInterleaved3(d, pixels + 3 * x, b, g, r);
      const auto m = hn::LoadU(d, marks + x);
      const auto inHole = hn::And(hn::And(hn::Eq(b, hb), hn::Eq(g, hg)), hn::Eq(r, hr));
      const auto other = hn::IfThenElseZero(hn::Ne(m, shown), two);
      const auto kind = hn::IfThenElse(inHole, hn::IfThenElseZero(hn::Ne(m, zero), one), other);
      const intptr_t first = hn::FindFirstTrue(d, hn::Ne(kind, wanted));
      if (first >= 0) return x + size_t(first);
    }
  } else {
    for (; x + n <= to; x += n) {
      const auto kind = hn::IfThenElseZero(hn::Ne(hn::LoadU(d, marks + x), shown), two);
      const intptr_t first = hn::FindFirstTrue(d, hn::Ne(kind, wanted));
      if (first >= 0) return x + size_t(first);
    }
  }
#endif
  for (; x < to; ++x)
    if (Needs24(pixels + 3 * x, marks[x], hole) != needs) return x;
  return to;
}

void TakeBack24Impl(const uint8_t* pixels, uint8_t* marks, size_t count, const uint8_t* hole, const uint8_t* kept) {
  size_t x = 0;
#if HWY_TARGET != HWY_SCALAR
  const hn::ScalableTag<uint8_t> d;
  const size_t n = hn::Lanes(d);
  const auto hb = hn::Set(d, hole[0]), hg = hn::Set(d, hole[1]), hr = hn::Set(d, hole[2]);
  hn::VFromD<decltype(d)> b, g, r;
  for (; x + n <= count; x += n) {
    hn::LoadInterleaved3(d, pixels + 3 * x, b, g, r);
    const auto inHole = hn::And(hn::And(hn::Eq(b, hb), hn::Eq(g, hg)), hn::Eq(r, hr));
    if (hn::AllFalse(d, inHole)) continue;
    const auto from = kept ? hn::LoadU(d, kept + x) : hn::Zero(d);
    hn::StoreU(hn::IfThenElse(inHole, from, hn::LoadU(d, marks + x)), d, marks + x);
  }
#endif
  for (; x < count; ++x)
    if (Shows(pixels + 3 * x, hole)) marks[x] = kept ? kept[x] : 0;
}

void SettleHeld24Impl(const uint8_t* now, const uint8_t* kept, const uint8_t* keptMarks, size_t count,
                      const uint8_t* hole, uint8_t* marks) {
  size_t x = 0;
#if HWY_TARGET != HWY_SCALAR
  const hn::ScalableTag<uint8_t> d;
  const size_t n = hn::Lanes(d);
  const uint8_t none[3] = {0, 0, 0};
  const uint8_t* h = hole ? hole : none;
  const auto hb = hn::Set(d, h[0]), hg = hn::Set(d, h[1]), hr = hn::Set(d, h[2]);
  hn::VFromD<decltype(d)> b, g, r, kb, kg, kr;
  for (; x + n <= count; x += n) {
    hn::LoadInterleaved3(d, now + 3 * x, b, g, r);
    hn::LoadInterleaved3(d, kept + 3 * x, kb, kg, kr);
    const auto same = hn::And(hn::And(hn::Eq(b, kb), hn::Eq(g, kg)), hn::Eq(r, kr));
    auto out = hn::IfThenElse(same, hn::LoadU(d, keptMarks + x), hn::LoadU(d, marks + x));
    if (hole) {
      const auto inHole = hn::And(hn::And(hn::Eq(b, hb), hn::Eq(g, hg)), hn::Eq(r, hr));
      out = hn::IfThenZeroElse(hn::AndNot(same, inHole), out);
    }
    hn::StoreU(out, d, marks + x);
  }
#endif
  for (; x < count; ++x) {
    if (Shows(now + 3 * x, kept + 3 * x))
      marks[x] = keptMarks[x];
    else if (hole && Shows(now + 3 * x, hole))
      marks[x] = 0;
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace vl
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vl {

HWY_EXPORT(SameNeedsEnd24Impl);
HWY_EXPORT(TakeBack24Impl);
HWY_EXPORT(SettleHeld24Impl);

size_t SameNeedsEnd24(const uint8_t* pixels, const uint8_t* marks, size_t from, size_t to, const uint8_t* hole) {
  return HWY_DYNAMIC_DISPATCH(SameNeedsEnd24Impl)(pixels, marks, from, to, hole);
}

void TakeBack24(const uint8_t* pixels, uint8_t* marks, size_t count, const uint8_t* hole, const uint8_t* kept) {
  HWY_DYNAMIC_DISPATCH(TakeBack24Impl)(pixels, marks, count, hole, kept);
}

void SettleHeld24(const uint8_t* now, const uint8_t* kept, const uint8_t* keptMarks, size_t count,
                  const uint8_t* hole, uint8_t* marks) {
  HWY_DYNAMIC_DISPATCH(SettleHeld24Impl)(now, kept, keptMarks, count, hole, marks);
}

}  // namespace vl
#endif

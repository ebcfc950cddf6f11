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

// From x on, a vector of d at a time while whole vectors fit before `to`: the first x whose pixel
// needs other than `needs` (found), else where the whole vectors end.
template <class D>
HWY_INLINE size_t FirstOtherNeeds(D d, const uint8_t* pixels, const uint8_t* marks, size_t x, size_t to,
                                  const uint8_t* hole, int needs, bool& found) {
  const size_t n = hn::Lanes(d);
  if (x + n > to) return x;
  const auto shown = hn::Set(d, uint8_t(255));
  const auto wanted = hn::Set(d, uint8_t(needs));
  const auto one = hn::Set(d, uint8_t(1)), two = hn::Set(d, uint8_t(2));
  const auto zero = hn::Zero(d);
  if (hole) {
    const auto hb = hn::Set(d, hole[0]), hg = hn::Set(d, hole[1]), hr = hn::Set(d, hole[2]);
    hn::VFromD<D> b, g, r;
    for (; x + n <= to; x += n) {
      hn::LoadInterleaved3(d, pixels + 3 * x, b, g, r);
      const auto m = hn::LoadU(d, marks + x);
      const auto inHole = hn::And(hn::And(hn::Eq(b, hb), hn::Eq(g, hg)), hn::Eq(r, hr));
      const auto other = hn::IfThenElseZero(hn::Ne(m, shown), two);
      const auto kind = hn::IfThenElse(inHole, hn::IfThenElseZero(hn::And(hn::Ne(m, zero), hn::Ne(m, shown)), one), other);
      const intptr_t first = hn::FindFirstTrue(d, hn::Ne(kind, wanted));
      if (first >= 0) {
        found = true;
        return x + size_t(first);
      }
    }
  } else {
    for (; x + n <= to; x += n) {
      const auto kind = hn::IfThenElseZero(hn::Ne(hn::LoadU(d, marks + x), shown), two);
      const intptr_t first = hn::FindFirstTrue(d, hn::Ne(kind, wanted));
      if (first >= 0) {
        found = true;
        return x + size_t(first);
      }
    }
  }
  return x;
}

size_t SameNeedsEnd24Impl(const uint8_t* pixels, const uint8_t* marks, size_t from, size_t to, const uint8_t* hole) {
  const int needs = Needs24(pixels + 3 * from, marks[from], hole);
  size_t x = from + 1;
#if HWY_TARGET != HWY_SCALAR
  bool found = false;
  const hn::ScalableTag<uint8_t> d;
  x = FirstOtherNeeds(d, pixels, marks, x, to, hole, needs, found);
  if (found) return x;
  // The rest in vectors of 16 where the machine's are wider: a short run (a row of a small
  // shape) is mostly rest.
  if (hn::Lanes(d) > 16) {
    x = FirstOtherNeeds(hn::CappedTag<uint8_t, 16>(), pixels, marks, x, to, hole, needs, found);
    if (found) return x;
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
    hn::StoreU(hn::IfThenElse(inHole, hn::LoadU(d, kept + x), hn::LoadU(d, marks + x)), d, marks + x);
  }
#endif
  for (; x < count; ++x)
    if (Shows(pixels + 3 * x, hole)) marks[x] = kept[x];
}

void SettleHeld24Impl(const uint8_t* now, const uint8_t* kept, const uint8_t* keptMarks, size_t count,
                      uint8_t* marks) {
  size_t x = 0;
#if HWY_TARGET != HWY_SCALAR
  const hn::ScalableTag<uint8_t> d;
  const size_t n = hn::Lanes(d);
  hn::VFromD<decltype(d)> b, g, r, kb, kg, kr;
  for (; x + n <= count; x += n) {
    hn::LoadInterleaved3(d, now + 3 * x, b, g, r);
    hn::LoadInterleaved3(d, kept + 3 * x, kb, kg, kr);
    const auto same = hn::And(hn::And(hn::Eq(b, kb), hn::Eq(g, kg)), hn::Eq(r, kr));
    hn::StoreU(hn::IfThenElse(same, hn::LoadU(d, keptMarks + x), hn::LoadU(d, marks + x)), d, marks + x);
  }
#endif
  for (; x < count; ++x)
    if (Shows(now + 3 * x, kept + 3 * x)) marks[x] = keptMarks[x];
}

// From x on, a vector of d at a time while whole vectors fit before `count` (see SettlePainted24);
// answers where the whole vectors end.
template <class D>
HWY_INLINE size_t SettlePaintedVectors(D d, const uint8_t* pixels, uint8_t* marks, size_t x, size_t count,
                                       const uint8_t* hole, uint8_t first, uint8_t last) {
  const size_t n = hn::Lanes(d);
  if (x + n > count) return x;
  const auto hb = hn::Set(d, hole[0]), hg = hn::Set(d, hole[1]), hr = hn::Set(d, hole[2]);
  const auto low = hn::Set(d, first), high = hn::Set(d, last), shown = hn::Set(d, uint8_t(255));
  hn::VFromD<D> b, g, r;
  for (; x + n <= count; x += n) {
    const auto m = hn::LoadU(d, marks + x);
    const auto painted = hn::And(hn::Eq(hn::Max(m, low), m), hn::Eq(hn::Min(m, high), m));
    if (hn::AllFalse(d, painted)) continue;
    hn::LoadInterleaved3(d, pixels + 3 * x, b, g, r);
    const auto inHole = hn::And(hn::And(hn::Eq(b, hb), hn::Eq(g, hg)), hn::Eq(r, hr));
    hn::StoreU(hn::IfThenElse(painted, hn::IfThenZeroElse(inHole, shown), m), d, marks + x);
  }
  return x;
}

void SettlePainted24Impl(const uint8_t* pixels, uint8_t* marks, size_t count, const uint8_t* hole, uint8_t first,
                         uint8_t last) {
  size_t x = 0;
#if HWY_TARGET != HWY_SCALAR
  const hn::ScalableTag<uint8_t> d;
  x = SettlePaintedVectors(d, pixels, marks, x, count, hole, first, last);
  // The rest in vectors of 16 where the machine's are wider: a short row is mostly rest.
  if (hn::Lanes(d) > 16) x = SettlePaintedVectors(hn::CappedTag<uint8_t, 16>(), pixels, marks, x, count, hole, first, last);
#endif
  for (; x < count; ++x)
    if (marks[x] >= first && marks[x] <= last) marks[x] = Shows(pixels + 3 * x, hole) ? 0 : 255;
}

// From x on, a vector of d at a time while whole vectors fit before `count` (see PaintMarks);
// answers where the whole vectors end.
template <class D>
HWY_INLINE size_t PaintMarkVectors(D d, uint8_t* marks, size_t x, size_t count, uint8_t clearA, uint8_t clearB,
                                   uint8_t overClear, uint8_t over) {
  const size_t n = hn::Lanes(d);
  if (x + n > count) return x;
  const auto zero = hn::Zero(d), a = hn::Set(d, clearA), b = hn::Set(d, clearB);
  const auto toClear = hn::Set(d, overClear), toOver = hn::Set(d, over);
  for (; x + n <= count; x += n) {
    const auto m = hn::LoadU(d, marks + x);
    const auto clear = hn::Or(hn::Eq(m, zero), hn::Or(hn::Eq(m, a), hn::Eq(m, b)));
    hn::StoreU(hn::IfThenElse(clear, toClear, toOver), d, marks + x);
  }
  return x;
}

void PaintMarksImpl(uint8_t* marks, size_t count, uint8_t clearA, uint8_t clearB, uint8_t overClear, uint8_t over) {
  size_t x = 0;
#if HWY_TARGET != HWY_SCALAR
  const hn::ScalableTag<uint8_t> d;
  x = PaintMarkVectors(d, marks, x, count, clearA, clearB, overClear, over);
  // The rest in vectors of 16 where the machine's are wider: a short run is mostly rest.
  if (hn::Lanes(d) > 16)
    x = PaintMarkVectors(hn::CappedTag<uint8_t, 16>(), marks, x, count, clearA, clearB, overClear, over);
#endif
  for (; x < count; ++x) marks[x] = marks[x] == 0 || marks[x] == clearA || marks[x] == clearB ? overClear : over;
}

}  // namespace HWY_NAMESPACE
}  // namespace vl
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vl {

HWY_EXPORT(SameNeedsEnd24Impl);
HWY_EXPORT(TakeBack24Impl);
HWY_EXPORT(SettleHeld24Impl);
HWY_EXPORT(SettlePainted24Impl);
HWY_EXPORT(PaintMarksImpl);

size_t SameNeedsEnd24(const uint8_t* pixels, const uint8_t* marks, size_t from, size_t to, const uint8_t* hole) {
  return HWY_DYNAMIC_DISPATCH(SameNeedsEnd24Impl)(pixels, marks, from, to, hole);
}

void TakeBack24(const uint8_t* pixels, uint8_t* marks, size_t count, const uint8_t* hole, const uint8_t* kept) {
  HWY_DYNAMIC_DISPATCH(TakeBack24Impl)(pixels, marks, count, hole, kept);
}

void SettleHeld24(const uint8_t* now, const uint8_t* kept, const uint8_t* keptMarks, size_t count, uint8_t* marks) {
  HWY_DYNAMIC_DISPATCH(SettleHeld24Impl)(now, kept, keptMarks, count, marks);
}

void SettlePainted24(const uint8_t* pixels, uint8_t* marks, size_t count, const uint8_t* hole, uint8_t first,
                     uint8_t last) {
  HWY_DYNAMIC_DISPATCH(SettlePainted24Impl)(pixels, marks, count, hole, first, last);
}

void PaintMarks(uint8_t* marks, size_t count, uint8_t clearA, uint8_t clearB, uint8_t overClear, uint8_t over) {
  HWY_DYNAMIC_DISPATCH(PaintMarksImpl)(marks, count, clearA, clearB, overClear, over);
}

}  // namespace vl
#endif

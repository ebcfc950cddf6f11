#include "platform/graphics/raster.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vl {

namespace {

// Slack for sums that should land on a whole number but miss it by a rounding error.
constexpr double kEps = 1e-7;

struct PolygonEdge {
  double x0, y0, slope;
  int64_t firstRow, lastRow;
};

// Pixels with first <= x < end of a real interval, as whole columns.
void FillReal(TPainter& painter, int64_t y, double first, double end) {
  if (!(end > first)) return;
  const double lo = std::ceil(first - kEps), hi = std::ceil(end - kEps);
  const double limit = double(painter.Width()) + 1;
  painter.Span(y, int64_t(std::clamp(lo, -1.0, limit)), int64_t(std::clamp(hi, -1.0, limit)));
}

// One real interval [lo, hi] that may be empty.
struct Interval {
  double lo = 1, hi = 0;
  bool Empty() const { return hi < lo; }
  void Hull(const Interval& o) {
    if (o.Empty()) return;
    if (Empty()) {
      *this = o;
      return;
    }
    lo = std::min(lo, o.lo);
    hi = std::max(hi, o.hi);
  }
  void Meet(const Interval& o) {
    lo = std::max(lo, o.lo);
    hi = std::min(hi, o.hi);
  }
};

// The x with low <= k x + c <= high (every x when k is 0 and c fits, none when it does not).
Interval LinearRange(double k, double c, double low, double high) {
  if (k == 0) return c >= low && c <= high ? Interval{-1e300, 1e300} : Interval{};
  double a = (low - c) / k, b = (high - c) / k;
  if (a > b) std::swap(a, b);
  return {a, b};
}

Interval DiscRow(TPointF centre, double r, double y) {
  const double d = y - centre.Y;
  if (d * d > r * r) return {};
  const double h = std::sqrt(r * r - d * d);
  return {centre.X - h, centre.X + h};
}

constexpr uint8_t kDash[] = {18, 6};
constexpr uint8_t kDot[] = {3, 3};
constexpr uint8_t kDashDot[] = {9, 6, 3, 6};
constexpr uint8_t kDashDotDot[] = {9, 3, 3, 3, 3, 3};

// round(u / v) for u < 2^64, halves away from zero.
uint64_t RoundedQuotient(uint64_t u, uint64_t v) {
  const uint64_t q = u / v, r = u % v;
  return 2 * r >= v ? q + 1 : q;
}

}  // namespace

void FillPolygon(TPainter& painter, std::span<const TPointF> points) {
  const size_t n = points.size();
  const int64_t firstRow = painter.FirstRow(), endRow = painter.EndRow();
  if (n < 3 || endRow <= firstRow) return;
  std::vector<PolygonEdge> edges;
  edges.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    TPointF p = points[i], q = points[(i + 1) % n];
    if (!(p.Y != q.Y) || !std::isfinite(p.X + p.Y + q.X + q.Y)) continue;
    if (p.Y > q.Y) std::swap(p, q);
    // Rows whose centres the edge crosses, its top row in and its bottom row out.
    const double first = std::ceil(p.Y), last = std::ceil(q.Y) - 1;
    if (last < double(firstRow) || first > double(endRow - 1) || last < first) continue;
    edges.push_back({p.X, p.Y, (q.X - p.X) / (q.Y - p.Y), int64_t(std::max(first, double(firstRow - 1))),
                     int64_t(std::min(last, double(endRow)))});
  }
  if (edges.empty()) return;
  std::sort(edges.begin(), edges.end(), [](const PolygonEdge& a, const PolygonEdge& b) { return a.firstRow < b.firstRow; });
  int64_t top = std::max<int64_t>(firstRow, edges.front().firstRow);
  int64_t bottom = firstRow;
  for (const auto& e : edges) bottom = std::max(bottom, e.lastRow);
  bottom = std::min<int64_t>(bottom, endRow - 1);

  std::vector<const PolygonEdge*> active;
  std::vector<double> xs;
  size_t next = 0;
  for (int64_t y = top; y <= bottom; ++y) {
    while (next < edges.size() && edges[next].firstRow <= y) active.push_back(&edges[next++]);
    std::erase_if(active, [y](const PolygonEdge* e) { return e->lastRow < y; });
    xs.clear();
    for (const PolygonEdge* e : active) xs.push_back(e->x0 + (double(y) - e->y0) * e->slope);
    std::sort(xs.begin(), xs.end());
    for (size_t k = 0; k + 1 < xs.size(); k += 2) FillReal(painter, y, xs[k], xs[k + 1]);
  }
}

void StrokeSegment(TPainter& painter, TPointF a, TPointF b, double width) {
  const double r = width / 2;
  if (!(r > 0) || !std::isfinite(a.X + a.Y + b.X + b.Y)) return;
  const double dx = b.X - a.X, dy = b.Y - a.Y, len2 = dx * dx + dy * dy, len = std::sqrt(len2);
  const double top = std::max(std::ceil(std::min(a.Y, b.Y) - r - kEps), double(painter.FirstRow()));
  const double bottom = std::min(std::ceil(std::max(a.Y, b.Y) + r - kEps) - 1, double(painter.EndRow()) - 1);
  for (double y = top; y <= bottom; ++y) {
    Interval row = DiscRow(a, r, y);
    row.Hull(DiscRow(b, r, y));
    if (len2 > 0) {
      // Between the two ends: along the segment 0 <= d.(p - a) <= |d|^2, across it within r |d|.
      Interval slab = LinearRange(dx, dy * (y - a.Y) - dx * a.X, 0, len2);
      slab.Meet(LinearRange(-dy, dx * (y - a.Y) + dy * a.X, -r * len, r * len));
      row.Hull(slab);
    }
    if (!row.Empty()) FillReal(painter, int64_t(y), row.lo, row.hi);
  }
}

TLineStyle::TLineStyle(TPenStyle style) {
  switch (style) {
    case psDash: runs_ = kDash, count_ = 2; break;
    case psDot: runs_ = kDot, count_ = 2; break;
    case psDashDot: runs_ = kDashDot, count_ = 4; break;
    case psDashDotDot: runs_ = kDashDotDot, count_ = 6; break;
    default: return;
  }
  for (int i = 0; i < count_; ++i) length_ += runs_[i];
}

bool TLineStyle::On(int64_t position) const {
  if (length_ == 0) return true;
  int64_t at = position % length_;
  if (at < 0) at += length_;
  for (int i = 0; i < count_; ++i) {
    if (at < runs_[i]) return (i & 1) == 0;
    at -= runs_[i];
  }
  return false;
}

void ThinLine(TPainter& pen, TPainter* gap, const TLineStyle& style, int64_t& position, int64_t x1, int64_t y1,
              int64_t x2, int64_t y2) {
  const int64_t dx = x2 - x1, dy = y2 - y1;
  const uint64_t adx = uint64_t(dx < 0 ? -dx : dx), ady = uint64_t(dy < 0 ? -dy : dy);
  const bool xMajor = adx >= ady;
  const uint64_t n = xMajor ? adx : ady;
  if (n == 0) return;
  // The major axis steps one pixel at a time; the minor one follows the rounded slope.
  const int64_t major0 = xMajor ? x1 : y1, minor0 = xMajor ? y1 : x1;
  const int64_t majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1, minorStep = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const uint64_t minorLength = xMajor ? ady : adx;
  // The columns of the surface and the rows the pen may write, along each axis.
  const int64_t columnsEnd = pen.Width(), rowsFirst = pen.FirstRow(), rowsEnd = pen.EndRow();
  const int64_t majorLo = xMajor ? 0 : rowsFirst, majorHi = xMajor ? columnsEnd : rowsEnd;
  const int64_t minorLo = xMajor ? rowsFirst : 0, minorHi = xMajor ? rowsEnd : columnsEnd;
  // Steps i in [0, n) whose major coordinate lies in that range.
  int64_t first = majorStep > 0 ? majorLo - major0 : major0 - majorHi + 1;
  int64_t end = majorStep > 0 ? majorHi - major0 : major0 - majorLo + 1;
  first = std::max<int64_t>(first, 0);
  end = std::min<int64_t>(end, int64_t(n));
  for (int64_t i = first; i < end; ++i) {
    const int64_t major = major0 + majorStep * i;
    const int64_t minor = minor0 + minorStep * int64_t(RoundedQuotient(uint64_t(i) * minorLength, n));
    if (minor < minorLo || minor >= minorHi) continue;
    const int64_t x = xMajor ? major : minor, y = xMajor ? minor : major;
    if (style.On(position + i))
      pen.Put(x, y);
    else if (gap)
      gap->Put(x, y);
  }
  position += int64_t(n);
}

bool TRoundShape::RowSpan(int64_t y, int64_t& first, int64_t& last) const {
  const double dy = std::fabs(double(y) - cy);
  if (dy > halfHeight + 1e-9) return false;
  double half = halfWidth;
  const double ry = dy - (halfHeight - radiusY);
  if (ry > 0 && radiusY > 0) {
    const double t = ry / radiusY;
    half = (halfWidth - radiusX) + radiusX * std::sqrt(std::max(0.0, 1 - t * t));
  }
  const double lo = std::ceil(cx - half - 1e-9), hi = std::floor(cx + half + 1e-9);
  if (hi < lo) return false;
  // Far beyond any bitmap: kept in range for the conversion, still outside every clip.
  first = int64_t(std::clamp(lo, -4e18, 4e18));
  last = int64_t(std::clamp(hi, -4e18, 4e18));
  return true;
}

bool TRoundShape::Grown(double d, TRoundShape& out) const {
  out = *this;
  out.halfWidth += d;
  out.halfHeight += d;
  if (out.halfWidth < 0 || out.halfHeight < 0) return false;
  out.radiusX = std::clamp(radiusX + d, 0.0, out.halfWidth);
  out.radiusY = std::clamp(radiusY + d, 0.0, out.halfHeight);
  return true;
}

}  // namespace vl

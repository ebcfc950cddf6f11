// The scan converters behind the canvas shapes and the text layer's backgrounds and lines.
// Coordinates are pixels whose centres lie on whole numbers; a pixel belongs to an area when its
// centre does. Every routine walks only the columns of the painter's surface and the rows it may
// write (its band), so the cost follows the band's size, never the size of the coordinates, and
// what lands on a row never depends on which rows the band holds.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "platform/graphics/drawing_tools.h"
#include "platform/graphics/paint.h"

namespace vl {

struct TPointF {
  double X = 0;
  double Y = 0;
};

// Fills the inside of a closed polygon by the alternate (even-odd) rule. Centres on a left or
// top edge count, on a right or bottom edge they do not, so polygons that share an edge never
// paint a pixel twice.
void FillPolygon(TPainter& painter, std::span<const TPointF> points);

// A wide line: every pixel whose centre lies within width / 2 of the segment (round ends),
// taking half-open spans so that an even width covers exactly that many rows or columns.
void StrokeSegment(TPainter& painter, TPointF a, TPointF b, double width);

// The on and off pattern of a one-pixel pen, and where in it the next pixel falls.
class TLineStyle {
 public:
  explicit TLineStyle(TPenStyle style);
  // True when pixel number `position` of the figure is drawn.
  bool On(int64_t position) const;
  bool Solid() const { return length_ == 0; }

 private:
  const uint8_t* runs_ = nullptr;  // on, off, on, off, ... lengths
  int count_ = 0;
  int length_ = 0;  // 0 for a solid pen
};

// A one-pixel line from (x1, y1) to (x2, y2) without its end point. `position` counts the pixels
// of the figure drawn so far and moves on by the line's length; pixels the style leaves out go
// to `gap` when there is one.
void ThinLine(TPainter& pen, TPainter* gap, const TLineStyle& style, int64_t& position, int64_t x1, int64_t y1,
              int64_t x2, int64_t y2);

// A filled rectangle with rounded corners around a centre: the pixels with |x - cx| <= halfWidth
// and |y - cy| <= halfHeight, less the corners outside the quarter ellipses of radii
// (radiusX, radiusY). Radii equal to the half sizes make an ellipse.
struct TRoundShape {
  double cx = 0, cy = 0;
  double halfWidth = 0, halfHeight = 0;
  double radiusX = 0, radiusY = 0;

  // The pixels [first, last] of row y; false when the row misses the shape.
  bool RowSpan(int64_t y, int64_t& first, int64_t& last) const;
  // Every size grown by d (shrunk for a negative d); false when nothing is left.
  bool Grown(double d, TRoundShape& out) const;
};

// Calls visit(y, x0, x1) for the runs [x0, x1) of the shape's pixels on the columns of the
// painter's surface and the rows it may write.
template <class Visit>
void ForEachShapeSpan(const TRoundShape& s, const TPainter& area, Visit visit) {
  const int width = area.Width();
  const int64_t top = std::max<int64_t>(area.FirstRow(), int64_t(std::floor(s.cy - s.halfHeight)));
  const int64_t bottom = std::min<int64_t>(area.EndRow() - 1, int64_t(std::ceil(s.cy + s.halfHeight)));
  for (int64_t y = top; y <= bottom; ++y) {
    int64_t a, b;
    if (!s.RowSpan(y, a, b)) continue;
    a = std::max<int64_t>(a, 0);
    b = std::min<int64_t>(b, width - 1);
    if (a <= b) visit(y, a, b + 1);
  }
}

// The same for the outermost pixels of the shape: those of the shape with a neighbour above,
// below, left or right that is not. They form an unbroken line one pixel wide.
template <class Visit>
void ForEachShapeEdgeSpan(const TRoundShape& s, const TPainter& area, Visit visit) {
  const int width = area.Width();
  const int64_t top = std::max<int64_t>(area.FirstRow(), int64_t(std::floor(s.cy - s.halfHeight)));
  const int64_t bottom = std::min<int64_t>(area.EndRow() - 1, int64_t(std::ceil(s.cy + s.halfHeight)));
  auto clipped = [&](int64_t y, int64_t a, int64_t b) {
    a = std::max<int64_t>(a, 0);
    b = std::min<int64_t>(b, int64_t(width) - 1);
    if (a <= b) visit(y, a, b + 1);
  };
  for (int64_t y = top; y <= bottom; ++y) {
    int64_t a, b, ua, ub, da, db;
    if (!s.RowSpan(y, a, b)) continue;
    if (!s.RowSpan(y - 1, ua, ub) || !s.RowSpan(y + 1, da, db)) {
      clipped(y, a, b);
      continue;
    }
    // Inside the rows above and below, and not at either end: not on the edge.
    const int64_t innerFirst = std::max({ua, da, a + 1});
    const int64_t innerLast = std::min({ub, db, b - 1});
    if (innerFirst > innerLast) {
      clipped(y, a, b);
      continue;
    }
    clipped(y, a, innerFirst - 1);
    clipped(y, innerLast + 1, b);
  }
}

}  // namespace vl

// The canvas's lines and shapes, over the scan converters of raster.h.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/raster.h"

namespace vl {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Either corner may come first: (5, 8, 2, 3) gives left 2, top 3, right 5, bottom 8.
TRect OrderedBox(int x1, int y1, int x2, int y2) {
  return Rect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
}

// The pixels of [l, r) x [t, b) as a shape, with corner radii.
TRoundShape BoxShape(const TRect& box, double radiusX, double radiusY) {
  TRoundShape s;
  // The centre of pixels Left .. Right - 1: a box from 2 to 6, width 4, gives (2 + 6 - 1) / 2 =
  // 3.5 and halfWidth 2, so RowSpan takes ceil(1.5) = 2 to floor(5.5) = 5.
  s.cx = (double(box.Left) + double(box.Right) - 1) / 2;
  s.cy = (double(box.Top) + double(box.Bottom) - 1) / 2;
  s.halfWidth = double(box.Width()) / 2;
  s.halfHeight = double(box.Height()) / 2;
  // Clamped so that a radius can neither be negative nor reach past the straight sides; a radius
  // of halfWidth leaves no straight part.
  s.radiusX = std::clamp(radiusX, 0.0, s.halfWidth);
  s.radiusY = std::clamp(radiusY, 0.0, s.halfHeight);
  return s;
}

TRoundShape EllipseShape(const TRect& box) {
  return BoxShape(box, double(box.Width()) / 2, double(box.Height()) / 2);
}

// Which pixels of an ellipse's outline and inside a sector, chord or whole figure takes.
struct Sector {
  // Whole serves ellipses and rounded rectangles, Arc is outline only, and Chord and Pie are also
  // filled.
  enum Kind { Whole, Arc, Chord, Pie } kind = Whole;
  double cx = 0, cy = 0;
  double start = 0, sweep = kTwoPi;  // counter-clockwise from start, radians
  TPointF from, to;                  // where the radials meet the outline

  // Angle of a pixel's centre counter-clockwise from the start (on the screen, y downward).
  double Offset(double x, double y) const {
    // Negating y turns the screen's downward y upward, so a pixel straight above the centre lies
    // at pi / 2; fmod and the correction below keep the result in [0, 2 pi).
    double a = std::atan2(-(y - cy), x - cx) - start;
    a = std::fmod(a, kTwoPi);
    return a < 0 ? a + kTwoPi : a;
  }
  // The 1e-12 keeps a pixel that lies exactly on the end radial despite rounding.
  bool OnArc(double x, double y) const { return kind == Whole || sweep >= kTwoPi || Offset(x, y) <= sweep + 1e-12; }
  bool Inside(double x, double y) const {
    switch (kind) {
      case Pie:
        // The centre pixel has no direction of its own, since atan2(0, 0) is 0, so it is taken
        // whatever the sweep.
        return (x == cx && y == cy) || OnArc(x, y);
      case Chord: {
        if (sweep >= kTwoPi) return true;
        // The side of the line from `to` back to `from` on which the arc lies (y upward).
        const double ux = from.X - to.X, uy = -(from.Y - to.Y);
        const double vx = x - to.X, vy = -(y - to.Y);
        // Relative to the centre, with from (1, 0) and to (0, 1): the arc point (0.7, 0.7) gives
        // 0.4 and is kept, the centre gives -1 and is left out, and points on the chord give 0 and
        // are kept.
        return ux * vy - uy * vx >= 0;
      }
      default:
        return true;
    }
  }
};

// The point where the radial at an angle meets the ellipse through the outermost pixel centres.
TPointF OnOutline(const TRoundShape& s, double angle) {
  // Half sizes less half a pixel: a box 5 wide has halfWidth 2.5, and its outermost centres lie 2
  // from the centre.
  const double a = std::max(0.0, s.halfWidth - 0.5), b = std::max(0.0, s.halfHeight - 0.5);
  const double c = std::cos(angle), si = std::sin(angle);
  // A shape one pixel across gives a zero half axis, which the division below cannot take, so the
  // point lies on that flat line.
  if (a == 0 || b == 0) return {s.cx + a * c, s.cy - b * si};
  // The radius of the ellipse x^2 / a^2 + y^2 / b^2 = 1 in this direction: with a = 4 and b = 2 it
  // is 4 at angle 0 and 2 at pi / 2.
  const double r = 1 / std::sqrt((c / a) * (c / a) + (si / b) * (si / b));
  return {s.cx + r * c, s.cy - r * si};
}

// The whole outline, counted from the rightmost point.
Sector WholeSector(const TRoundShape& s) {
  Sector sec;
  sec.cx = s.cx;
  sec.cy = s.cy;
  return sec;
}

Sector MakeSector(Sector::Kind kind, const TRoundShape& s, int x3, int y3, int x4, int y4) {
  Sector sec;
  sec.kind = kind;
  sec.cx = s.cx;
  sec.cy = s.cy;
  // (x3, y3) and (x4, y4) need not lie on the ellipse; only their angles from the centre are used.
  const double a1 = std::atan2(-(double(y3) - s.cy), double(x3) - s.cx);
  const double a2 = std::atan2(-(double(y4) - s.cy), double(x4) - s.cx);
  sec.start = a1;
  // The counter-clockwise turn from the first radial to the second: from pi / 2 to 0 gives
  // fmod(-pi / 2, 2 pi) = -pi / 2, raised to 3 pi / 2.
  double sweep = std::fmod(a2 - a1, kTwoPi);
  if (sweep < 0) sweep += kTwoPi;
  sec.sweep = sweep == 0 ? kTwoPi : sweep;  // equal radials: the whole ellipse
  sec.from = OnOutline(s, a1);
  sec.to = OnOutline(s, a2);
  return sec;
}

// Halves go upward: 2.5 to 3 and -2.5 to -2.
int64_t Nearest(double v) { return int64_t(std::floor(v + 0.5)); }

class ShapeDrawer {
 public:
  // Holds the canvas's bitmap, pen and brush by reference and copies the row band, so a drawer
  // serves one call; the line style is taken from the pen's style here, once.
  explicit ShapeDrawer(TCanvas& canvas)
      : bitmap_(canvas.Bitmap()), pen_(canvas.Pen()), brush_(canvas.Brush()), band_(canvas.RowBand()),
        record_(canvas.PaintRecord()), style_(pen_.Style) {}

  // An empty bitmap counts as no pen, so outlines are skipped on it.
  bool HasPen() const { return pen_.Style != psClear && !bitmap_.Empty(); }
  // Widths 0 and 1 both draw one-pixel lines.
  bool Wide() const { return pen_.Width > 1; }

  TPainter PenPainter() { return TPainter(bitmap_, pen_.Color, band_, record_); }
  TPainter FillPainter() { return TPainter(bitmap_, brush_, band_, record_); }
  // Where the left-out pixels of a broken line go: the brush colour behind a solid brush.
  std::optional<TPainter> GapPainter() {
    // Only a one-pixel broken pen has gaps; without an opaque brush background they are left
    // untouched.
    if (Wide() || style_.Solid() || !OpaqueBackground(brush_)) return std::nullopt;
    return TPainter(bitmap_, brush_.Color, band_, record_);
  }

  // One-pixel lines through the points (closing the figure when asked), or wide strokes.
  void Lines(std::span<const TPoint> pts, bool closed) {
    if (!HasPen() || pts.empty()) return;
    TPainter pen = PenPainter();
    // n points give n - 1 open segments or n closed ones, the last returning to pts[0]; one open
    // point gives none.
    const size_t n = pts.size(), segments = closed ? n : n - 1;
    if (Wide()) {
      for (size_t i = 0; i < segments; ++i) {
        const TPoint a = pts[i], b = pts[(i + 1) % n];
        StrokeSegment(pen, {double(a.X), double(a.Y)}, {double(b.X), double(b.Y)}, pen_.Width);
      }
      // A zero-length stroke is a disc of the pen's width.
      if (segments == 0) StrokeSegment(pen, {double(pts[0].X), double(pts[0].Y)}, {double(pts[0].X), double(pts[0].Y)}, pen_.Width);
      return;
    }
    std::optional<TPainter> gap = GapPainter();
    // The position runs on across segments, so the dash pattern continues round corners; each
    // ThinLine leaves out its end point, which is the next segment's start.
    int64_t position = 0;
    for (size_t i = 0; i < segments; ++i) {
      const TPoint a = pts[i], b = pts[(i + 1) % n];
      ThinLine(pen, gap ? &*gap : nullptr, style_, position, a.X, a.Y, b.X, b.Y);
    }
  }

  void FillBox(const TRect& box) {
    TPainter fill = FillPainter();
    if (!fill.Paints()) return;
    FillRows(fill, box);
  }

  // The rows of a box the painter may write, whole.
  static void FillRows(TPainter& painter, const TRect& box) {
    // Walking only the band's rows keeps the cost to the band, however tall the box.
    const int64_t top = std::max(box.Top, painter.FirstRow()), bottom = std::min(box.Bottom, painter.EndRow());
    for (int64_t y = top; y < bottom; ++y) painter.Span(y, box.Left, box.Right);
  }

  void FillShape(const TRoundShape& s, const Sector& sector) {
    TPainter fill = FillPainter();
    if (!fill.Paints()) return;
    ForEachShapeSpan(s, fill, [&](int64_t y, int64_t x0, int64_t x1) {
      // Whole figures paint each run at once; sectors test each pixel, so their cost follows the
      // area.
      if (sector.kind == Sector::Whole) {
        fill.Span(y, x0, x1);
        return;
      }
      for (int64_t x = x0; x < x1; ++x)
        if (sector.Inside(double(x), double(y))) fill.Put(x, y);
    });
  }

  // The outline of a round shape, or of the part of it a sector takes.
  void OutlineShape(const TRoundShape& s, const Sector& sector) {
    if (!HasPen()) return;
    TPainter pen = PenPainter();
    // A sector that sweeps the full circle is outlined like a whole figure.
    const bool partial = sector.kind != Sector::Whole && sector.sweep < kTwoPi;
    if (Wide()) {
      const double half = pen_.Width / 2.0;
      TRoundShape outer, inner;
      // The ring runs from the shape grown by half - 0.5 to the shape shrunk by half + 0.5, a
      // thickness of the pen width; when shrinking leaves nothing there is no hole.
      if (!s.Grown(half - 0.5, outer)) return;
      const bool hollow = s.Grown(-half - 0.5, inner);
      ForEachShapeSpan(outer, pen, [&](int64_t y, int64_t x0, int64_t x1) {
        int64_t i0 = 0, i1 = -1;
        const bool hole = hollow && inner.RowSpan(y, i0, i1);
        for (int64_t x = x0; x < x1; ++x) {
          if (hole && x >= i0 && x <= i1) {
            // The loop's ++x resumes just past the hole, at i1 + 1.
            x = i1;
            continue;
          }
          if (!partial || sector.OnArc(double(x), double(y))) pen.Put(x, y);
        }
      });
      if (partial) {
        // Round ends where the arc stops.
        StrokeSegment(pen, sector.from, sector.from, pen_.Width);
        StrokeSegment(pen, sector.to, sector.to, pen_.Width);
      }
      return;
    }
    std::optional<TPainter> gap = GapPainter();
    // A whole solid outline needs no angles, so its edge runs are painted at once.
    if (!partial && style_.Solid()) {
      ForEachShapeEdgeSpan(s, pen, [&](int64_t y, int64_t x0, int64_t x1) { pen.Span(y, x0, x1); });
      return;
    }
    // A broken pen counts its pattern along the outline by the angle from the start.
    const double perRadian = (s.halfWidth + s.halfHeight) / 2;
    ForEachShapeEdgeSpan(s, pen, [&](int64_t y, int64_t x0, int64_t x1) {
      for (int64_t x = x0; x < x1; ++x) {
        if (partial && !sector.OnArc(double(x), double(y))) continue;
        // Edge pixels come in row order rather than along the outline, so each is placed in the
        // pattern by its own angle.
        const int64_t at = int64_t(sector.Offset(double(x), double(y)) * perRadian);
        if (style_.On(at))
          pen.Put(x, y);
        else if (gap)
          gap->Put(x, y);
      }
    });
  }

 private:
  TBitmap& bitmap_;
  const TPen& pen_;
  const TBrush& brush_;
  TRowBand band_;
  const TPaintRecord* record_;
  TLineStyle style_;
};

void DrawEllipticShape(TCanvas& canvas, Sector::Kind kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4,
                       int y4) {
  const TRect box = OrderedBox(x1, y1, x2, y2);
  // An empty box draws nothing, not even its outline.
  if (box.IsEmpty()) return;
  const TRoundShape shape = EllipseShape(box);
  const Sector sector = kind == Sector::Whole ? WholeSector(shape) : MakeSector(kind, shape, x3, y3, x4, y4);
  ShapeDrawer d(canvas);
  // Arc fills nothing; the outline comes after the fill, so the pen lies over the fill's edge
  // pixels.
  if (kind == Sector::Chord || kind == Sector::Pie || kind == Sector::Whole) d.FillShape(shape, sector);
  d.OutlineShape(shape, sector);
  // A full sweep has no straight sides.
  if (kind == Sector::Whole || kind == Sector::Arc || sector.sweep >= kTwoPi) return;
  // The straight sides: the chord, or the two radii of the pie.
  const TPoint from{int32_t(Nearest(sector.from.X)), int32_t(Nearest(sector.from.Y))};
  const TPoint to{int32_t(Nearest(sector.to.X)), int32_t(Nearest(sector.to.Y))};
  if (kind == Sector::Chord) {
    // A one-pixel line leaves out its last point, here `from`, which already lies on the outline.
    const TPoint chord[] = {to, from};
    d.Lines(chord, false);
  } else {
    const TPoint centre{int32_t(Nearest(shape.cx)), int32_t(Nearest(shape.cy))};
    // The first segment leaves out the centre and the second starts there, so the centre is drawn
    // once.
    const TPoint sides[] = {to, centre, from};
    d.Lines(sides, false);
  }
}

// Cubic Bezier curves flattened to points: enough pieces that each spans a few pixels, at most
// 1024 a curve.
std::vector<TPoint> FlattenBeziers(std::span<const TPoint> pts) {
  // Each later curve starts where the one before ended, so it adds only its own pieces.
  std::vector<TPoint> out{pts[0]};
  for (size_t i = 0; i + 3 < pts.size(); i += 3) {
    const TPointF p0{double(pts[i].X), double(pts[i].Y)}, p1{double(pts[i + 1].X), double(pts[i + 1].Y)};
    const TPointF p2{double(pts[i + 2].X), double(pts[i + 2].Y)}, p3{double(pts[i + 3].X), double(pts[i + 3].Y)};
    // The control polygon is at least as long as the curve, so a third of it gives pieces of about
    // 3 pixels or less: a polygon 30 long gives 10 pieces.
    const double reach = std::hypot(p1.X - p0.X, p1.Y - p0.Y) + std::hypot(p2.X - p1.X, p2.Y - p1.Y) +
                         std::hypot(p3.X - p2.X, p3.Y - p2.Y);
    const int pieces = int(std::clamp(std::ceil(reach / 3), 1.0, 1024.0));
    for (int k = 1; k <= pieces; ++k) {
      const double t = double(k) / pieces, u = 1 - t;
      const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
      // Clamped into the range of int32_t, so that far control points cannot overflow the
      // conversion.
      const TPoint p{int32_t(std::clamp(Nearest(a * p0.X + b * p1.X + c * p2.X + d * p3.X), -(int64_t(1) << 31),
                                        (int64_t(1) << 31) - 1)),
                     int32_t(std::clamp(Nearest(a * p0.Y + b * p1.Y + c * p2.Y + d * p3.Y), -(int64_t(1) << 31),
                                        (int64_t(1) << 31) - 1))};
      // Repeated pixels are dropped, so short pieces leave no zero-length segments.
      if (!(p == out.back())) out.push_back(p);
    }
  }
  return out;
}

}  // namespace

void TCanvas::LineTo(int x, int y) {
  // The line starts at the pen position and leaves it at the end point, and ThinLine leaves out
  // that point, so chained LineTo calls draw each joint once.
  const TPoint line[] = {penPos_, {x, y}};
  ShapeDrawer(*this).Lines(line, false);
  penPos_ = {x, y};
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  const TRect box = OrderedBox(x1, y1, x2, y2);
  if (box.IsEmpty()) return;
  ShapeDrawer d(*this);
  d.FillBox(box);
  if (!d.HasPen()) return;
  // The closed outline of a box one pixel across would retrace its own pixels, so its rows are
  // painted whole in the pen colour.
  if (!d.Wide() && (box.Width() == 1 || box.Height() == 1)) {
    // A box one pixel across is all outline.
    TPainter pen = d.PenPainter();
    ShapeDrawer::FillRows(pen, box);
    return;
  }
  // Right - 1 and Bottom - 1 are the outermost pixels, so the outline lies on the box's own
  // pixels.
  const TPoint corners[] = {{box.Left, box.Top}, {box.Right - 1, box.Top}, {box.Right - 1, box.Bottom - 1},
                            {box.Left, box.Bottom - 1}};
  d.Lines(corners, true);
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) { DrawEllipticShape(*this, Sector::Whole, x1, y1, x2, y2, 0, 0, 0, 0); }

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
  const TRect box = OrderedBox(x1, y1, x2, y2);
  if (box.IsEmpty()) return;
  // x3 and y3 are the corner ellipse's full sizes, halved into radii; a negative value counts by
  // its size.
  const TRoundShape shape = BoxShape(box, std::fabs(double(x3)) / 2, std::fabs(double(y3)) / 2);
  ShapeDrawer d(*this);
  d.FillShape(shape, WholeSector(shape));
  d.OutlineShape(shape, WholeSector(shape));
}

void TCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  DrawEllipticShape(*this, Sector::Arc, x1, y1, x2, y2, x3, y3, x4, y4);
}

void TCanvas::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  DrawEllipticShape(*this, Sector::Chord, x1, y1, x2, y2, x3, y3, x4, y4);
}

void TCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  DrawEllipticShape(*this, Sector::Pie, x1, y1, x2, y2, x3, y3, x4, y4);
}

void TCanvas::Polygon(std::span<const TPoint> points) {
  if (points.empty()) return;
  // The fill goes straight to FillPolygon before the outline, so the pen lies over it.
  TPainter fill(*bitmap_, brush_, rowBand_, paintRecord_);
  if (fill.Paints() && points.size() >= 3) {
    std::vector<TPointF> corners;
    corners.reserve(points.size());
    for (const TPoint& p : points) corners.push_back({double(p.X), double(p.Y)});
    FillPolygon(fill, corners);
  }
  ShapeDrawer d(*this);
  // Two equal points would give zero-length segments that ThinLine skips, so the point is painted
  // here.
  if (points.size() == 1 || (points.size() == 2 && points[0] == points[1])) {
    // A figure of one point: that pixel.
    if (d.HasPen()) {
      TPainter pen = d.PenPainter();
      if (d.Wide())
        StrokeSegment(pen, {double(points[0].X), double(points[0].Y)}, {double(points[0].X), double(points[0].Y)},
                      pen_.Width);
      else
        pen.Put(points[0].X, points[0].Y);
    }
    return;
  }
  d.Lines(points, true);
}

void TCanvas::Polyline(std::span<const TPoint> points) { ShapeDrawer(*this).Lines(points, false); }

bool TCanvas::PolyBezier(std::span<const TPoint> points) {
  // A chain of curves takes a start, then two controls and an end for each curve, so 1 + 3k
  // points: 7 points make two curves, and other counts draw nothing and return false.
  if (points.empty() || points.size() % 3 != 1) return false;
  const std::vector<TPoint> flat = FlattenBeziers(points);
  ShapeDrawer(*this).Lines(flat, false);
  return true;
}

}  // namespace vl

#include "imageprocs/antialias_shapes.h"

#include <algorithm>
#include <vector>

#include "imageprocs/supersample.h"
#include "platform/graphics/paint.h"

namespace vl {

namespace {

constexpr int64_t kDoubledLimit = int64_t(1) << 30;

// A coordinate doubled, counted from the box's corner.
int Doubled(int64_t v, int64_t origin) { return int(std::clamp<int64_t>(2 * (v - origin), -kDoubledLimit, kDoubledLimit)); }

// The pen width as the box takes it: a negative width counts as none.
int64_t PenReach(const TCanvas& canvas) { return std::max<int64_t>(canvas.Pen().Width, 0); }

// How the mask's tools are set: shapes take the brush style and a plain pen; polygons and
// curves take the whole brush and pen first.
enum class MaskTools { StyleOnly, Whole };

// Whether a shape drawn with the pen and (where it `fills`) the brush is a paint in the hole colour
// of the image's paint record: the pen or the fill lays that colour (a pattern may lay any).
bool PaintsInHole(const TCanvas& canvas, bool fills) {
  const TPaintRecord* record = canvas.PaintRecord();
  if (!record || !record->Holes()) return false;
  const TPen& pen = canvas.Pen();
  const TBrush& brush = canvas.Brush();
  if (pen.Style != psClear && record->InHole(pen.Color)) return true;
  if (!fills) return false;
  if (brush.Pattern) return !brush.Pattern->Empty();
  return brush.Style != bsClear && record->InHole(brush.Color);
}

// Draws the shape on the enlarged box (E) and on the mask (M), shrinks both and merges them into
// the image, a band of rows at a time. draw(canvas, left, top) draws at doubled coordinates from
// the box's corner; `fills`: the shape has an inside for the brush.
template <class Draw>
void SmoothShape(TBitmap& bitmap, TWorkBox box, uint8_t filterType, MaskTools maskTools, bool fills, Draw draw) {
  const TCanvas& canvas = bitmap.Canvas();
  const int64_t w = PenReach(canvas);
  int64_t dx = 0, dy = 0;
  // A wider pen than the filter's reach adds nothing more that can land on the image.
  const int reach = FilterReach(filterType) + int(std::min<int64_t>(w, 64));
  const bool onImage = ClipWorkBox(box, bitmap.Width(), bitmap.Height(), reach, dx, dy);
  bitmap.SetPixelFormat(pf24bit);
  if (!onImage) return;
  const int penWidth = int(std::min<int64_t>(2 * w, INT32_MAX));
  const TPen pen = canvas.Pen();
  const TBrush brush = canvas.Brush();
  const bool inHole = PaintsInHole(canvas, fills);

  TSupersampling s;
  s.Factor = 2;
  s.FilterType = filterType;
  s.DrawPicture = [&](TBitmap& band) {
    TCanvas& e = band.Canvas();
    e.Brush() = brush;
    e.Pen() = pen;
    e.Pen().Width = penWidth;
    draw(e, box.left, box.top);
  };
  s.DrawMask = [&](TBitmap& band) {
    TCanvas& m = band.Canvas();
    m.Brush() = TBrush();
    m.Pen() = TPen();
    if (maskTools == MaskTools::Whole) {
      m.Brush() = brush;
      m.Pen() = pen;
    } else {
      m.Brush().Style = brush.Style;
    }
    m.Brush().Color = clBlack;
    m.Pen().Color = clBlack;
    m.Pen().Width = penWidth;
    draw(m, box.left, box.top);
  };
  s.Composite = [&](int r, int c0, int c1, const uint8_t* background, const uint8_t* drawn, const uint8_t* mask) {
    CompositeRowThroughMask(bitmap, box.left + c0, box.top + r, c1 - c0, background, drawn, mask, 0, inHole);
  };
  Supersample(bitmap, box, s);
}

// The box of a shape given by two corners, widened by the pen.
TWorkBox CornerBox(const TCanvas& canvas, int x1, int y1, int x2, int y2) {
  const int64_t w = PenReach(canvas);
  const int64_t left = std::min(x1, x2) - w, right = int64_t(std::max(x1, x2)) + w;
  const int64_t top = std::min(y1, y2) - w, bottom = int64_t(std::max(y1, y2)) + w;
  return {left, top, right - left, bottom - top};
}

TWorkBox PointsBox(const TCanvas& canvas, std::span<const TPoint> points) {
  int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
  for (const TPoint& p : points) {
    left = std::min<int64_t>(left, p.X);
    right = std::max<int64_t>(right, p.X);
    top = std::min<int64_t>(top, p.Y);
    bottom = std::max<int64_t>(bottom, p.Y);
  }
  const int64_t w = PenReach(canvas);
  return {left - w, top - w, right - left + 2 * w, bottom - top + 2 * w};
}

template <class Draw>
void SmoothPoints(std::span<const TPoint> points, TBitmap& bitmap, uint8_t filterType, bool fills, Draw draw) {
  if (points.empty()) {
    bitmap.SetPixelFormat(pf24bit);
    return;
  }
  SmoothShape(bitmap, PointsBox(bitmap.Canvas(), points), filterType, MaskTools::Whole, fills,
              [&](TCanvas& c, int64_t left, int64_t top) {
                std::vector<TPoint> doubled;
                doubled.reserve(points.size());
                for (const TPoint& p : points) doubled.push_back({Doubled(p.X, left), Doubled(p.Y, top)});
                draw(c, std::span<const TPoint>(doubled));
              });
}

}  // namespace

void AntialiasShape(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, TBitmap& bitmap, uint8_t kind,
                    uint8_t filterType) {
  SmoothShape(bitmap, CornerBox(bitmap.Canvas(), x1, y1, x2, y2), filterType, MaskTools::StyleOnly,
              kind != akArc && kind != akLine,
              [&](TCanvas& c, int64_t l, int64_t t) {
                const int a = Doubled(x1, l), b = Doubled(y1, t), cx = Doubled(x2, l), d = Doubled(y2, t);
                switch (kind) {
                  case akArc: c.Arc(a, b, cx, d, Doubled(x3, l), Doubled(y3, t), Doubled(x4, l), Doubled(y4, t)); break;
                  case akChord: c.Chord(a, b, cx, d, Doubled(x3, l), Doubled(y3, t), Doubled(x4, l), Doubled(y4, t)); break;
                  case akEllipse: c.Ellipse(a, b, cx, d); break;
                  case akPie: c.Pie(a, b, cx, d, Doubled(x3, l), Doubled(y3, t), Doubled(x4, l), Doubled(y4, t)); break;
                  case akRectangle: c.Rectangle(a, b, cx, d); break;
                  case akRoundRect: c.RoundRect(a, b, cx, d, Doubled(x3, 0), Doubled(y3, 0)); break;
                  case akLine:
                    c.MoveTo(a, b);
                    c.LineTo(cx, d);
                    break;
                  default: break;
                }
              });
}

void AntialiasArc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, TBitmap& bitmap, uint8_t filterType) {
  AntialiasShape(x1, y1, x2, y2, x3, y3, x4, y4, bitmap, akArc, filterType);
}

void AntialiasChord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, TBitmap& bitmap, uint8_t filterType) {
  AntialiasShape(x1, y1, x2, y2, x3, y3, x4, y4, bitmap, akChord, filterType);
}

void AntialiasEllipse(int x1, int y1, int x2, int y2, TBitmap& bitmap, uint8_t filterType) {
  AntialiasShape(x1, y1, x2, y2, 0, 0, 0, 0, bitmap, akEllipse, filterType);
}

void AntialiasPie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, TBitmap& bitmap, uint8_t filterType) {
  AntialiasShape(x1, y1, x2, y2, x3, y3, x4, y4, bitmap, akPie, filterType);
}

void AntialiasRectangle(int x1, int y1, int x2, int y2, TBitmap& bitmap, uint8_t filterType) {
  AntialiasShape(x1, y1, x2, y2, 0, 0, 0, 0, bitmap, akRectangle, filterType);
}

void AntialiasRoundRect(int x1, int y1, int x2, int y2, int x3, int y3, TBitmap& bitmap, uint8_t filterType) {
  AntialiasShape(x1, y1, x2, y2, x3, y3, 0, 0, bitmap, akRoundRect, filterType);
}

void AntialiasLine(int x1, int y1, int x2, int y2, TBitmap& bitmap, uint8_t filterType) {
  AntialiasShape(x1, y1, x2, y2, 0, 0, 0, 0, bitmap, akLine, filterType);
}

void AntialiasPolygon(std::span<const TPoint> points, TBitmap& bitmap, uint8_t filterType) {
  SmoothPoints(points, bitmap, filterType, true, [](TCanvas& c, std::span<const TPoint> p) { c.Polygon(p); });
}

void AntialiasPolyBezier(std::span<const TPoint> points, TBitmap& bitmap, uint8_t filterType) {
  SmoothPoints(points, bitmap, filterType, false, [](TCanvas& c, std::span<const TPoint> p) { c.PolyBezier(p); });
}

void MergeThroughMask(TBitmap& dest, const TBitmap& background, const TBitmap& drawn, const TBitmap& mask, TPoint offset) {
  // Each pixel is laid in the colour drawn: one drawn in the hole colour is laid in it.
  CompositeThroughMask(dest, background, drawn, mask, offset.X, offset.Y, 0, true);
}

}  // namespace vl

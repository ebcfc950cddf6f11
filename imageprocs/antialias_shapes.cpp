#include "imageprocs/antialias_shapes.h"

#include <algorithm>
#include <vector>

#include "imageprocs/resize.h"
#include "imageprocs/supersample.h"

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

// Draws the shape on the enlarged box (E) and on the mask (M), shrinks both and merges them into
// the image. draw(canvas, left, top) draws at doubled coordinates from the box's corner.
template <class Draw>
void SmoothShape(TBitmap& bitmap, TWorkBox box, uint8_t filterType, MaskTools maskTools, Draw draw) {
  const TCanvas& canvas = bitmap.Canvas();
  const int64_t w = PenReach(canvas);
  int64_t dx = 0, dy = 0;
  // A wider pen than the filter's reach adds nothing more that can land on the image.
  const int reach = FilterReach(filterType) + int(std::min<int64_t>(w, 64));
  const bool onImage = ClipWorkBox(box, bitmap.Width(), bitmap.Height(), reach, dx, dy);
  if (onImage) CheckSupersampledSize(box, 2);
  bitmap.SetPixelFormat(pf24bit);
  if (!onImage) return;
  const int width = int(box.width), height = int(box.height);
  const int penWidth = int(std::min<int64_t>(2 * w, INT32_MAX));

  const TBitmap background = CopyBox(bitmap, box);
  TBitmap enlarged;
  ResizeBitmap(2 * width, 2 * height, enlarged, const_cast<TBitmap&>(background), false, 0);
  enlarged.Canvas().Brush() = canvas.Brush();
  enlarged.Canvas().Pen() = canvas.Pen();
  enlarged.Canvas().Pen().Width = penWidth;
  draw(enlarged.Canvas(), box.left, box.top);
  const TBitmap drawn = ShrinkEnlarged(enlarged, width, height, filterType);

  TBitmap mask(2 * width, 2 * height);
  TCanvas& m = mask.Canvas();
  if (maskTools == MaskTools::Whole) {
    m.Brush() = canvas.Brush();
    m.Pen() = canvas.Pen();
  } else {
    m.Brush().Style = canvas.Brush().Style;
  }
  m.Brush().Color = clBlack;
  m.Pen().Color = clBlack;
  m.Pen().Width = penWidth;
  draw(m, box.left, box.top);
  MergeThroughMask(bitmap, background, drawn, ShrinkEnlarged(mask, width, height, filterType), TPoint{int32_t(box.left), int32_t(box.top)});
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
void SmoothPoints(std::span<const TPoint> points, TBitmap& bitmap, uint8_t filterType, Draw draw) {
  if (points.empty()) {
    bitmap.SetPixelFormat(pf24bit);
    return;
  }
  SmoothShape(bitmap, PointsBox(bitmap.Canvas(), points), filterType, MaskTools::Whole,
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
  SmoothPoints(points, bitmap, filterType, [](TCanvas& c, std::span<const TPoint> p) { c.Polygon(p); });
}

void AntialiasPolyBezier(std::span<const TPoint> points, TBitmap& bitmap, uint8_t filterType) {
  SmoothPoints(points, bitmap, filterType, [](TCanvas& c, std::span<const TPoint> p) { c.PolyBezier(p); });
}

void MergeThroughMask(TBitmap& dest, const TBitmap& background, const TBitmap& drawn, const TBitmap& mask, TPoint offset) {
  CompositeThroughMask(dest, background, drawn, mask, offset.X, offset.Y, 0);
}

}  // namespace vl

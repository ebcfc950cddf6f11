// The drawing surface of a bitmap. Every operation clips to the bitmap, and on an indexed bitmap
// every pixel it writes takes the nearest palette colour (see palette.h). Rectangles cover
// [Left, Right) x [Top, Bottom).
//
// Shapes follow the classic device-context rules. Coordinates are pixels; a pixel's centre is
// the point with its coordinates, and a pixel belongs to a filled area when its centre does
// (centres on a left or top edge count, those on a right or bottom edge do not):
//   - a line leaves out its end point;
//   - Rectangle, Ellipse and RoundRect fill and outline the pixels of [x1, x2) x [y1, y2) (the
//     corners in either order); a pen one pixel wide outlines the outermost pixels, a wider pen
//     is centred on them;
//   - Arc, Chord and Pie take the ellipse of that box and run counter-clockwise (as seen on the
//     screen) from the radial through (x3, y3) to the radial through (x4, y4); equal radials
//     make the whole ellipse;
//   - Polygon closes the figure through the given points and fills it by the alternate
//     (even-odd) rule; Polyline and PolyBezier only draw.
// Outlines use the pen, fills the brush; the pen draws over the fill.
#pragma once

#include <cstdint>
#include <span>

#include "platform/core/types.h"
#include "platform/graphics/drawing_tools.h"
#include "platform/graphics/graphic.h"
#include "platform/graphics/stretch.h"

namespace vl {

class TBitmap;
struct TPaintRecord;

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend constexpr bool operator==(const TPoint&, const TPoint&) = default;
};

// Flood fill: the connected area (through the four neighbours of each pixel) of pixels of one
// colour, or of pixels up to a border colour.
enum TFillStyle : uint8_t { fsSurface, fsBorder };

class TCanvas {
 public:
  explicit TCanvas(TBitmap& bitmap) : bitmap_(&bitmap) {}
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TBitmap& Bitmap() const { return *bitmap_; }

  TPen& Pen() { return pen_; }
  TBrush& Brush() { return brush_; }
  TFont& Font() { return font_; }
  const TPen& Pen() const { return pen_; }
  const TBrush& Brush() const { return brush_; }
  const TFont& Font() const { return font_; }
  // The band of a taller surface the bitmap holds (see TRowBand). Only lines, shapes and text
  // follow it; pixels, rectangle fills, copies and flood fills keep to the bitmap's own rows.
  const TRowBand& RowBand() const { return rowBand_; }
  void SetRowBand(int top, int surfaceHeight) { rowBand_ = {top, surfaceHeight}; }
  // The rows of the whole surface.
  int SurfaceHeight() const;

  // While a record is set, every pixel that lines, shapes, fills (FillRect and flood fills
  // included), text, SetPixel and copies (CopyRect, and Draw and StretchDraw, which copy a
  // bitmap) lay colour on is recorded in it (see TPaintRecord); the caller keeps it alive and
  // takes it back. A copy lays the source's pixels as they are, the reserved entry included.
  const TPaintRecord* PaintRecord() const { return paintRecord_; }
  void SetPaintRecord(const TPaintRecord* record) { paintRecord_ = record; }

  // The flags text output passes on (kept for the text layer; none changes drawing here).
  uint32_t TextFlags = 0;

  // A pixel's colour; outside the bitmap kInvalidColour (all four bytes 255).
  TColor Pixel(int x, int y) const;
  // Nothing outside the bitmap.
  void SetPixel(int x, int y, TColor colour);

  // Fills a rectangle with a colour.
  void FillRect(const TRect& rect, TColor colour);

  // How a copy between rectangles of different sizes scales: by dropping or repeating rows and
  // columns (the default; a 1-bit source keeps its dark pixels when shrunk), or by averaging
  // areas (halftone).
  TStretchMode StretchMode() const { return stretchMode_; }
  void SetStretchMode(TStretchMode mode) { stretchMode_ = mode; }

  // Copies source's sourceRect into destRect, scaled by the stretch mode when the sizes differ.
  void CopyRect(const TRect& destRect, const TBitmap& source, const TRect& sourceRect);
  // Draws a graphic at (x, y) in its own size, or stretched over a rectangle.
  void Draw(int x, int y, const TGraphic& graphic);
  void StretchDraw(const TRect& rect, const TGraphic& graphic);

  // ---- Lines and shapes (see the top of this file) -------------------------------------------
  TPoint PenPos() const { return penPos_; }
  void MoveTo(int x, int y) { penPos_ = {x, y}; }
  // A line from the pen position to (x, y), which becomes the pen position.
  void LineTo(int x, int y);
  void Rectangle(int x1, int y1, int x2, int y2);
  void Ellipse(int x1, int y1, int x2, int y2);
  // x3 and y3: width and height of the ellipse that rounds the corners.
  void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
  void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  void Polygon(std::span<const TPoint> points);
  void Polyline(std::span<const TPoint> points);
  // Cubic Bezier curves: a start point, then three points per curve (two control points and an
  // end point). Any other count of points draws nothing and answers false.
  bool PolyBezier(std::span<const TPoint> points);

  // Fills with the brush the area around (x, y): with fsSurface the connected pixels of exactly
  // the colour (nothing when (x, y) has another colour), with fsBorder the connected pixels up
  // to those of the border colour (taken as the nearest palette colour on an indexed bitmap).
  // The area is found first and painted afterwards, so a hatch or pattern never feeds back into
  // the search. Nothing happens outside the bitmap or with a clear brush.
  void FloodFill(int x, int y, TColor colour, TFillStyle style);

 private:
  friend class TBitmap;
  TBitmap* bitmap_;
  TStretchMode stretchMode_ = smDropOrRepeat;
  TPen pen_;
  TBrush brush_;
  TFont font_;
  TPoint penPos_;
  TRowBand rowBand_;
  const TPaintRecord* paintRecord_ = nullptr;
};

}  // namespace vl

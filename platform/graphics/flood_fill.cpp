// Flood fill: the area is marked first, one bit a pixel, by runs along the rows, then painted.
#include <cstring>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/fill_area.h"
#include "platform/graphics/paint.h"

namespace vl {

namespace {

// Tells the pixels the fill may take: those of the colour (surface), or those not of it (border).
class FillTest {
 public:
  FillTest(const TBitmap& b, TColor colour, bool sameColour) : pf_(b.PixelFormat()), same_(sameColour) {
    if (IsIndexed(pf_)) {
      for (size_t i = 0; i < b.Palette().size(); ++i) byIndex_[i] = (QuadToColor(b.Palette()[i]) == colour) == same_;
    }
    bgr_[0] = GetBValue(colour);
    bgr_[1] = GetGValue(colour);
    bgr_[2] = GetRValue(colour);
  }
  bool operator()(const uint8_t* row, int x) const {
    if (IsIndexed(pf_)) return byIndex_[GetPixelIndex(row, x, pf_)];
    const uint8_t* p = row + size_t(x) * (pf_ == pf24bit ? 3 : 4);
    return (p[0] == bgr_[0] && p[1] == bgr_[1] && p[2] == bgr_[2]) == same_;
  }

 private:
  TPixelFormat pf_;
  bool same_;
  bool byIndex_[256] = {};
  uint8_t bgr_[3] = {};
};

}  // namespace

void TCanvas::FloodFill(int x, int y, TColor colour, TFillStyle style) {
  TBitmap& b = *bitmap_;
  const int w = b.Width(), h = b.Height();
  if (x < 0 || y < 0 || x >= w || y >= h) return;
  TPainter fill(b, brush_, {}, paintRecord_);
  if (!fill.Paints()) return;
  if (style == fsBorder && IsIndexed(b.PixelFormat())) {
    // The border as the palette shows it: the colour a pixel drawn in it would have.
    const int index = NearestColourIndex(b.Palette(), colour);
    if (index >= 0) colour = QuadToColor(b.Palette()[size_t(index)]);
  }
  const FillTest takes(b, colour, style == fsSurface);
  if (!takes(b.ScanLine(y), x)) return;

  const uint8_t* bits = b.Bits();
  const size_t stride = b.Stride();
  const TFillArea area =
      FindFillArea(w, h, x, y, [&](int px, int py) { return takes(bits + size_t(py) * stride, px); });
  for (int py = area.Top(); py <= area.Bottom(); ++py)
    area.ForEachRun(py, [&](int x0, int x1) { fill.Span(py, x0, x1); });
}

}  // namespace vl

#include "platform/graphics/canvas.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/paint.h"

namespace vl {

int TCanvas::SurfaceHeight() const { return rowBand_.Height < 0 ? bitmap_->Height() : rowBand_.Height; }

TColor TCanvas::Pixel(int x, int y) const { return bitmap_->PixelColor(x, y); }

void TCanvas::SetPixel(int x, int y, TColor colour) {
  if (!paintRecord_) return bitmap_->SetPixelColor(x, y, colour);
  TPainter(*bitmap_, colour, {}, paintRecord_).Put(x, y);
}

void TCanvas::FillRect(const TRect& rect, TColor colour) {
  TBitmap& b = *bitmap_;
  const TRect r = IntersectRect(rect, Rect(0, 0, b.Width(), b.Height()));
  if (r.IsEmpty()) return;
  if (paintRecord_) {
    // As a shape fills: recorded, and the reserved entry taken only by its colour.
    TPainter fill(b, colour, {}, paintRecord_);
    for (int y = r.Top; y < r.Bottom; ++y) fill.Span(y, r.Left, r.Right);
    return;
  }
  const TPixelFormat pf = b.PixelFormat();
  if (IsIndexed(pf)) {
    const int index = NearestColourIndex(b.Palette(), colour);
    for (int y = r.Top; y < r.Bottom; ++y) {
      uint8_t* row = b.ScanLine(y);
      if (pf == pf8bit) {
        std::memset(row + r.Left, index, size_t(r.Width()));
      } else {
        for (int x = r.Left; x < r.Right; ++x) SetPixelIndex(row, x, pf, index);
      }
    }
    return;
  }
  const uint8_t px[4] = {GetBValue(colour), GetGValue(colour), GetRValue(colour), 0};
  const size_t step = pf == pf24bit ? 3 : 4;
  for (int y = r.Top; y < r.Bottom; ++y) {
    uint8_t* p = b.ScanLine(y) + size_t(r.Left) * step;
    for (int x = r.Left; x < r.Right; ++x, p += step) std::memcpy(p, px, step);
  }
}

void TCanvas::CopyRect(const TRect& destRect, const TBitmap& source, const TRect& sourceRect) {
  if (paintRecord_ && paintRecord_->Watches(*bitmap_)) {
    // The pixels the copy may reach are recorded before it lays them (it lays what the source
    // holds, the reserved entry included, each pixel in its own colour: a pixel laid in the hole
    // colour is laid in it).
    const TRect ordered = Rect(std::min(destRect.Left, destRect.Right), std::min(destRect.Top, destRect.Bottom),
                               std::max(destRect.Left, destRect.Right), std::max(destRect.Top, destRect.Bottom));
    const TRect r = IntersectRect(ordered, Rect(0, 0, bitmap_->Width(), bitmap_->Height()));
    for (int y = r.Top; y < r.Bottom && !r.IsEmpty(); ++y) paintRecord_->MarkRun(*bitmap_, y, r.Left, r.Right, true);
  }
  CopyPixels(*bitmap_, destRect, source, sourceRect, stretchMode_);
}

void TCanvas::Draw(int x, int y, const TGraphic& graphic) {
  auto end = [](int at, int size) { return int(std::min<int64_t>(int64_t(at) + size, INT32_MAX)); };
  graphic.PaintOnCanvas(*this, Rect(x, y, end(x, graphic.Width()), end(y, graphic.Height())));
}

void TCanvas::StretchDraw(const TRect& rect, const TGraphic& graphic) { graphic.PaintOnCanvas(*this, rect); }

}  // namespace vl

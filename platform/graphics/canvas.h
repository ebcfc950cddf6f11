// The drawing surface of a bitmap. Every operation clips to the bitmap, and on an indexed bitmap
// every pixel it writes takes the nearest palette colour (see palette.h). Rectangles cover
// [Left, Right) x [Top, Bottom).
#pragma once

#include "platform/core/types.h"
#include "platform/graphics/graphic.h"
#include "platform/graphics/stretch.h"

namespace vl {

class TBitmap;

class TCanvas {
 public:
  explicit TCanvas(TBitmap& bitmap) : bitmap_(&bitmap) {}
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TBitmap& Bitmap() const { return *bitmap_; }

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

 private:
  friend class TBitmap;
  TBitmap* bitmap_;
  TStretchMode stretchMode_ = smDropOrRepeat;
};

}  // namespace vl

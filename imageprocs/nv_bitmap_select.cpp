// Selection, red-eye reduction, cropping and resizing of the general-purpose bitmap.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "imageprocs/nv_bitmap.h"
#include "imageprocs/resize.h"
#include "platform/core/numbers.h"

namespace vl {

bool TnvBitmap::ClipSelection(int& x1, int& y1, int& x2, int& y2) const {
  // False only for corners given in the wrong order; otherwise each is clamped into the image (x1
  // = -5, x2 = 20 on a 10-pixel-wide image give 0 and 9). A box lying wholly outside can come out
  // crossed, and the callers' loops then select nothing.
  if (x2 < x1 || y2 < y1) return false;
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, Width() - 1);
  y2 = std::min(y2, Height() - 1);
  return true;
}

void TnvBitmap::SetSelection(TSelectionType type, std::vector<uint8_t> mask, int x1, int y1, int x2, int y2) {
  // Drops the old selection, then owns a row-major mask of Width() * Height() bytes, 1 per
  // selected pixel.
  CancelSelection();
  PPixelsSelected = std::move(mask);
  FSelectionType = type;
  FSelectionX1 = x1;
  FSelectionY1 = y1;
  FSelectionX2 = x2;
  FSelectionY2 = y2;
}

void TnvBitmap::SelectRectangle(int x1, int y1, int x2, int y2) {
  if (!ClipSelection(x1, y1, x2, y2)) return;
  const size_t width = size_t(Width());
  std::vector<uint8_t> mask(width * size_t(Height()), 0);
  for (int y = y1; y <= y2 && x1 <= x2; ++y)
    std::fill_n(mask.begin() + ptrdiff_t(size_t(y) * width + size_t(x1)), x2 - x1 + 1, uint8_t(1));
  SetSelection(seRectangle, std::move(mask), x1, y1, x2, y2);
}

void TnvBitmap::SelectEllipse(int x1, int y1, int x2, int y2) {
  if (!ClipSelection(x1, y1, x2, y2)) return;
  const size_t width = size_t(Width());
  std::vector<uint8_t> mask(width * size_t(Height()), 0);
  // The centre in single precision; the half-chord of each row from the arc through it.
  const float cx = (float(x1) + float(x2)) / 2;
  const float cy = (float(y1) + float(y2)) / 2;
  // Each row keeps the chord at its height: ratio is the row's distance from the centre over the
  // half-height, and s = sqrt(1 - ratio²). For the box 0,0..10,10, row 0 gives s = 0 and pixel 5
  // only, row 5 gives pixels 0..10; a one-row box keeps its whole width.
  for (int y = y1; y <= y2; ++y) {
    int64_t left = x1, right = x2;
    if (cy != float(y1)) {
      const double ratio = std::min(1.0, std::fabs(double(y) - cy) / (double(cy) - y1));
      const double s = std::sin(std::acos(ratio));
      left = Trunc(cx - (double(cx) - x1) * s + 0.5);
      right = Trunc(cx + (double(cx) - x1) * s + 0.5);
    }
    left = std::max<int64_t>(left, x1);
    right = std::min<int64_t>(right, x2);
    for (int64_t x = left; x <= right; ++x) mask[size_t(y) * width + size_t(x)] = 1;
  }
  SetSelection(seEllipse, std::move(mask), x1, y1, x2, y2);
}

void TnvBitmap::CropToSelection() {
  // Painting must come before Crop, which moves the coordinates and cancels the selection along
  // with its mask.
  if (FSelectionType == seEllipse && MaskFits()) {
    // Outside the ellipse the cut image shows the background colour.
    for (int y = std::max(FSelectionY1, 0); y <= std::min(FSelectionY2, Height() - 1); ++y)
      for (int x = std::max(FSelectionX1, 0); x <= std::min(FSelectionX2, Width() - 1); ++x)
        if (!MaskByte(x, y)) SetPixelColor(x, y, FBGColor);
  }
  Crop(FSelectionX1, FSelectionY1, FSelectionX2, FSelectionY2);
  CancelSelection();
}

void TnvBitmap::Crop(int x1, int y1, int x2, int y2) {
  // Corners are inclusive, so a one-pixel-wide or one-pixel-high crop (x1 == x2) is refused; the
  // alpha crop takes exclusive ends, hence the + 1.
  if (x1 < x2 && y1 < y2 && x1 < Width() && y1 < Height()) {
    // The corners reach 64-bit arithmetic in CropBitmap, which refuses a size beyond the caps
    // before anything changes.
    CropBitmap(*this, x1, y1, x2, y2, FBGColor);
    if (FAlpha.TransparencyType() == ttAlpha) FAlpha.Crop(x1, y1, x2 + 1, y2 + 1, FExtraAlphaValue);
  }
  CancelSelection();
}

void TnvBitmap::ResizeImage(int newWidth, int newHeight, bool resample, uint8_t filterType) {
  if ((newWidth != 0 || newHeight != 0) && !Empty()) {
    // A missing side keeps the aspect; an image without pixels has none to keep.
    int64_t w = newWidth, h = newHeight;
    // A 400 x 300 image asked for 200 x 0 gets h = 200 * 300 / 400 = 150; the division truncates.
    if (w == 0) w = h * Width() / Height();
    if (h == 0) h = w * Height() / Width();
    const TPixelFormat target = resample ? pf24bit : PixelFormat();
    // The size is checked for the target format before Convert or ResizeBitmap touch the image.
    if (w >= 1 && h >= 1) CheckBitmapSize(w, h, target);
    newWidth = int(w);
    newHeight = int(h);
    if (resample) Convert(cf24bit, coNone, 127);
    ResizeBitmap(newWidth, newHeight, *this, *this, resample, filterType);
    InitColorFormat();
    // The alpha channel is resampled with the same filter only when the pixels ended up 24-bit.
    if (FAlpha.TransparencyType() == ttAlpha && newWidth >= 1 && newHeight >= 1) {
      if (PixelFormat() == pf24bit)
        FAlpha.Resize(newWidth, newHeight, resample, filterType);
      else
        FAlpha.Resize(newWidth, newHeight);
    }
    ExifSizeChanged(Width(), Height());
  }
  CancelSelection();
}

int TnvBitmap::GetPixelRGB(uint8_t& r, uint8_t& g, uint8_t& b, int x, int y) const {
  // Returns 2 outside the image and 1 for 32-bit pixels, leaving r, g and b untouched; 0 once they
  // are set.
  if (x < 0 || x >= Width() || y < 0 || y >= Height()) return 2;
  if (PixelFormat() == pf32bit) return 1;
  const TColor c = PixelColor(x, y);
  r = GetRValue(c);
  g = GetGValue(c);
  b = GetBValue(c);
  return 0;
}

void TnvBitmap::ReduceRedEye() {
  if (FColorFormat != cf24bit) return;
  for (int y = 0; y < Height(); ++y) {
    uint8_t* row = ScanLine(y);
    for (int x = 0; x < Width(); ++x) {
      if (!PixelSelected(x, y)) continue;
      uint8_t* p = row + size_t(x) * 3;
      const int blue = p[0], green = p[1], red = p[2];
      // Only the red is toned down: the pixel keeps its own green and blue.
      if (red > green + 30 && red > blue + 30) p[2] = uint8_t((green + blue) / 2);
    }
  }
  CheckAlpha();
}

}  // namespace vl

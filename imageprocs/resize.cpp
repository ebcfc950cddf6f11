#include "imageprocs/resize.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "imageprocs/resample.h"
#include "imageprocs/resample_passes.h"
#include "platform/core/numbers.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/stretch.h"

namespace vl {

namespace {

// Copies `count` pixels of a row from column `from` on to another row from column `to` on.
void CopyPixels(const uint8_t* in, int from, uint8_t* out, int to, int count, TPixelFormat pf) {
  const int bits = BitsPerPixel(pf);
  if (bits >= 8) {
    const size_t bytes = size_t(bits / 8);
    std::memcpy(out + size_t(to) * bytes, in + size_t(from) * bytes, size_t(count) * bytes);
    return;
  }
  for (int x = 0; x < count; ++x) SetPixelIndex(out, to + x, pf, GetPixelIndex(in, from + x, pf));
}

}  // namespace

void CropBitmap(TBitmap& bitmap, int x1, int y1, int x2, int y2, TColor backColour) {
  const int w = bitmap.Width(), h = bitmap.Height();
  if (!(x1 < x2 && y1 < y2 && x1 < w && y1 < h)) return;
  const int64_t newWidth = int64_t(x2) - x1 + 1, newHeight = int64_t(y2) - y1 + 1;
  const TPixelFormat pf = bitmap.PixelFormat();
  CheckBitmapSize(newWidth, newHeight, pf);
  TBitmapBuilder builder(int(newWidth), int(newHeight), pf);
  builder.Palette() = bitmap.Palette();
  builder.Clear();
  TBitmap& cropped = builder.Bitmap();
  cropped.Canvas().FillRect(Rect(0, 0, cropped.Width(), cropped.Height()), backColour);

  // The part of the old image inside the rectangle, in old coordinates.
  const int left = std::max(x1, 0), top = std::max(y1, 0);
  const int right = int(std::min<int64_t>(x2, w - 1)), bottom = int(std::min<int64_t>(y2, h - 1));
  for (int y = top; y <= bottom && left <= right; ++y)
    CopyPixels(bitmap.ScanLine(y), left, builder.Row(y - y1), left - x1, right - left + 1, pf);
  bitmap = builder.Take();
}

TBitmap CopyPart(const TBitmap& bitmap, const TRect& rect) {
  const TPixelFormat pf = bitmap.PixelFormat();
  TBitmapBuilder builder(int(rect.Width()), int(rect.Height()), pf);
  builder.Palette() = bitmap.Palette();
  builder.Clear();
  for (int y = rect.Top; y < rect.Bottom; ++y)
    CopyPixels(bitmap.ScanLine(y), rect.Left, builder.Row(y - rect.Top), 0, int(rect.Width()), pf);
  return builder.Take();
}

void PastePart(TBitmap& bitmap, int left, int top, const TBitmap& part) {
  for (int y = 0; y < part.Height(); ++y)
    CopyPixels(part.ScanLine(y), 0, bitmap.ScanLine(top + y), left, part.Width(), part.PixelFormat());
}

namespace {

// Drawn stretched over a new bitmap of the source's format and palette.
TBitmap Stretch(const TBitmap& source, int width, int height) {
  CheckBitmapSize(width, height, source.PixelFormat());
  TBitmapBuilder builder(width, height, source.PixelFormat());
  builder.Palette() = source.Palette();
  builder.Clear();
  const TRect all = Rect(0, 0, width, height);
  const TRect from = Rect(0, 0, source.Width(), source.Height());
  if (source.PixelFormat() == pf24bit)
    HalftoneStretch(builder.Bitmap(), all, source, from);
  else
    StretchCopy(builder.Bitmap(), all, source, from);
  return builder.Take();
}

}  // namespace

void ResizeBitmap(int newWidth, int newHeight, TBitmap& dest, TBitmap& source, bool resample, uint8_t filterType) {
  const int w = source.Width(), h = source.Height();
  if (newWidth < 1 || newHeight < 1 || w < 1 || h < 1) {
    if (&dest != &source) dest = source;
    return;
  }
  if (!resample) {
    dest = Stretch(source, newWidth, newHeight);
    return;
  }
  if (filterType >= ResampleKernels.size()) filterType = 0;
  const TResampleKernel& kernel = ResampleKernels[filterType == 0 ? 1 : filterType];
  const bool sameShape = newWidth / newHeight == w / h;
  if (sameShape && newWidth < w && filterType != 0) {
    // Steps of 60 %; the last goes straight to the size asked for.
    std::vector<std::pair<int, int>> steps;
    int stepWidth = w, stepHeight = h;
    for (bool last = false; !last;) {
      stepWidth = int(Round(stepWidth * 0.6));
      stepHeight = int(Round(stepHeight * 0.6));
      if (stepWidth <= newWidth) {
        stepWidth = newWidth;
        stepHeight = newHeight;
        last = true;
      }
      steps.emplace_back(stepWidth, stepHeight);
    }
    // An image resized into itself shrinks within its own pixel block.
    if (&dest == &source && ResampleInPlace(source, steps, kernel.Filter, kernel.Width)) return;
    // Otherwise on copies. Resampling turns a source of another format into 24 bits in place, so
    // only such a source is copied first: a 24-bit one is read as it is, which spares a whole
    // frame of memory.
    TBitmap work;
    if (source.PixelFormat() != pf24bit) work = source;
    TBitmap* from = source.PixelFormat() == pf24bit ? &source : &work;
    for (const auto& [stepW, stepH] : steps) {
      work = Resampled(*from, stepW, stepH, kernel.Filter, kernel.Width);
      from = &work;
    }
    dest = std::move(work);
    return;
  }
  const std::pair<int, int> size[] = {{newWidth, newHeight}};
  if (&dest == &source && ResampleInPlace(source, size, kernel.Filter, kernel.Width)) return;
  dest = Resampled(source, newWidth, newHeight, kernel.Filter, kernel.Width);
}

}  // namespace vl

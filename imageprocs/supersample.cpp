#include "imageprocs/supersample.h"

#include <algorithm>
#include <cmath>

#include "imageprocs/resample.h"
#include "platform/core/exceptions.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_messages.h"

namespace vl {

bool ClipWorkBox(TWorkBox& box, int imageWidth, int imageHeight, int reach, int64_t& dx, int64_t& dy) {
  dx = dy = 0;
  if (box.width <= 0 || box.height <= 0) return false;
  const int64_t right = box.left + box.width, bottom = box.top + box.height;
  if (box.left >= imageWidth || box.top >= imageHeight || right <= 0 || bottom <= 0) return false;
  const int64_t left = std::max<int64_t>(box.left, -int64_t(reach));
  const int64_t top = std::max<int64_t>(box.top, -int64_t(reach));
  const int64_t newRight = std::min<int64_t>(right, int64_t(imageWidth) + reach);
  const int64_t newBottom = std::min<int64_t>(bottom, int64_t(imageHeight) + reach);
  dx = left - box.left;
  dy = top - box.top;
  box = {left, top, newRight - left, newBottom - top};
  return true;
}

namespace {

const TResampleKernel& KernelOf(uint8_t filterType) {
  return ResampleKernels[filterType == 0 || filterType >= ResampleKernels.size() ? 1 : filterType];
}

}  // namespace

int FilterReach(uint8_t filterType) { return int(std::ceil(KernelOf(filterType).Width)) + 1; }

TBitmap ShrinkEnlarged(TBitmap& enlarged, int width, int height, uint8_t filterType) {
  const TResampleKernel& kernel = KernelOf(filterType);
  return Resampled(enlarged, width, height, kernel.Filter, kernel.Width);
}

void CheckSupersampledSize(const TWorkBox& box, int factor) {
  const double pixels = double(box.width) * factor * double(box.height) * factor;
  enforce<EInvalidGraphic>(pixels <= double(kMaxSupersampledPixels), msg::kBitmapTooLarge);
}

void CompositeThroughMask(TBitmap& image, const TBitmap& background, const TBitmap& drawn, const TBitmap& mask,
                          int64_t left, int64_t top, uint8_t transPercent) {
  const int64_t r0 = std::max<int64_t>(0, -top), r1 = std::min<int64_t>(mask.Height(), image.Height() - top);
  const int64_t c0 = std::max<int64_t>(0, -left), c1 = std::min<int64_t>(mask.Width(), image.Width() - left);
  for (int64_t r = r0; r < r1; ++r) {
    const uint8_t* m = mask.ScanLine(int(r));
    const uint8_t* b = background.ScanLine(int(r));
    const uint8_t* d = drawn.ScanLine(int(r));
    uint8_t* out = image.ScanLine(int(top + r));
    for (int64_t c = c0; c < c1; ++c) {
      const size_t i = size_t(c) * 3, o = size_t(left + c) * 3;
      const bool white = m[i] == 255 && m[i + 1] == 255 && m[i + 2] == 255;
      for (int k = 0; k < 3; ++k)
        out[o + k] = white ? b[i + k] : transPercent == 0 ? d[i + k] : FadeChannel(b[i + k], d[i + k], transPercent);
    }
  }
}

TBitmap CopyBox(const TBitmap& image, const TWorkBox& box) {
  TBitmap out(int(box.width), int(box.height), pf24bit);
  const TRect from = Rect(int(box.left), int(box.top), int(box.left + box.width), int(box.top + box.height));
  out.Canvas().CopyRect(Rect(0, 0, out.Width(), out.Height()), image, from);
  return out;
}

}  // namespace vl

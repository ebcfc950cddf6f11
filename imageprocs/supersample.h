// What the smoothed drawings (text and shapes drawn enlarged and shrunk back) share: the box
// they work in, bounded by the image and by memory, and the copy of the result into the image
// through a mask.
#pragma once

#include <cstdint>

#include "platform/graphics/bitmap.h"

namespace vl {

// The most pixels an enlarged working bitmap may hold; a drawing that would need more fails
// with EInvalidGraphic "Bitmap is too large" before anything changes.
inline constexpr int64_t kMaxSupersampledPixels = int64_t(1) << 26;

// A box of the image, in image pixels, that may reach beyond the image.
struct TWorkBox {
  int64_t left = 0, top = 0, width = 0, height = 0;
};

// Keeps only the part of the box within `reach` pixels of the image: pixels farther out are
// never written back, and what lies beyond the reach of the filter that shrinks the enlarged
// drawing cannot change a pixel that is. Returns false when nothing of the box is on the image.
// dx and dy tell how far the box's corner moved.
bool ClipWorkBox(TWorkBox& box, int imageWidth, int imageHeight, int reach, int64_t& dx, int64_t& dy);

// How many pixels beyond a box pixel the shrinking filter reads (row filterType of the kernel
// table, as the resizing takes it), with a pixel to spare.
int FilterReach(uint8_t filterType);

// The enlarged drawing shrunk back to the box's size in one pass with row filterType of the
// resampling kernels, chosen as the resizing chooses it (0 and rows past the table take
// "Triangle"). Not in the resizing's 60 % steps: their weights, which are not normalised, would
// leave a grid of lighter and darker pixels over the whole box (flat grey 100 comes back between
// 86 and 140 with "Triangle"), and the mask would lose its pure white away from the drawing.
TBitmap ShrinkEnlarged(TBitmap& enlarged, int width, int height, uint8_t filterType);

// Raises EInvalidGraphic "Bitmap is too large" when the box drawn `factor` times larger would
// pass kMaxSupersampledPixels.
void CheckSupersampledSize(const TWorkBox& box, int factor);

// For every pixel of the working bitmaps whose image pixel (left + c, top + r) lies inside the
// image: where the mask is pure white the image takes the background's pixel, elsewhere the
// drawn one; with transPercent above 0, each channel of that becomes
// trunc(p / 100 x background + (1 - p / 100) x drawn + 0.5). The four bitmaps are 24-bit, the
// working three of one size.
void CompositeThroughMask(TBitmap& image, const TBitmap& background, const TBitmap& drawn, const TBitmap& mask,
                          int64_t left, int64_t top, uint8_t transPercent);

// A new 24-bit bitmap holding the box's pixels of the image (pixels beyond the image repeat its
// edge, as the canvas's copy reads them).
TBitmap CopyBox(const TBitmap& image, const TWorkBox& box);

// trunc(p / 100 x before + (1 - p / 100) x drawn + 0.5), in double precision: the fade of text
// and smoothed drawings by a transparency percentage.
inline uint8_t FadeChannel(uint8_t before, uint8_t drawn, uint8_t transPercent) {
  const double t = transPercent / 100.0;
  return uint8_t(t * before + (1 - t) * drawn + 0.5);
}

}  // namespace vl

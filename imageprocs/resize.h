// Cropping and resizing of bitmaps of 1, 4, 8, 24 and 32 bits per pixel.
#pragma once

#include <cstdint>

#include "platform/core/types.h"
#include "platform/graphics/bitmap.h"

namespace vl {

// Crops or extends the bitmap in place to the inclusive corners (x1, y1)-(x2, y2), which may
// lie outside it; area beyond the old image takes backColour (the nearest palette colour on an
// indexed image). Nothing changes unless x1 < x2, y1 < y2, x1 < width and y1 < height. A size
// beyond the caps raises EInvalidGraphic and leaves the bitmap as it was.
void CropBitmap(TBitmap& bitmap, int x1, int y1, int x2, int y2, TColor backColour);

// A new bitmap of the bitmap's format and palette holding its pixels in the rectangle, which lies
// inside it; PastePart puts such a part back with its top-left pixel at (left, top), the part
// inside the bitmap and of its format. Both cost the part, for changes that reach only a part of
// a large image.
TBitmap CopyPart(const TBitmap& bitmap, const TRect& rect);
void PastePart(TBitmap& bitmap, int left, int top, const TBitmap& part);

// Makes dest the source scaled to newWidth x newHeight.
// Without resample the result keeps the source's format and palette: a 24-bit source is
// averaged by area (halftone), others drop or repeat rows and columns.
// With resample the result has 24 bits per pixel, made with row filterType of ResampleKernels
// (0 takes "Triangle"; a value above 6 counts as 0): in one pass, which converts source itself to 24
// bits; or, when the shape keeps its whole-number ratio and the width shrinks with a filter
// type other than 0, through steps of 60 % on copies, the last step going straight to the size.
// A side below 1 (asked for or of the source) leaves nothing to scale: dest becomes a copy of
// the source. Source and dest may be the same bitmap; a failure leaves both as they were.
void ResizeBitmap(int newWidth, int newHeight, TBitmap& dest, TBitmap& source, bool resample, uint8_t filterType);

}  // namespace vl

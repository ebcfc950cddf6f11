// Rotation and mirroring of bitmaps of 1, 4, 8, 24 and 32 bits per pixel. Angles are degrees,
// counter-clockwise as seen on screen (rows run downward); colours are TColor (red low).
// Depth and palette are kept.
#pragma once

#include "platform/core/types.h"
#include "platform/graphics/bitmap.h"

namespace vl {

// Rotates in place. Exactly 180: both flips. Exactly 90 and 270: a quarter turn pixel by pixel
// (90: the source's top-left corner goes to the bottom-left; 270: to the top-right). Any other
// angle, 0 and 360 included: RotateBitmapAnyAngle. An angle that is no number raises
// EInvalidGraphic("Invalid rotation angle"); every failure leaves the bitmap as it was.
void RotateBitmap(TBitmap& bitmap, float angle, bool resample, TColor backColour);

// Makes dest the source rotated about its centre onto the rotated bounding box; the corners
// take backColour (on an indexed image the first palette entry of that colour, else index 0).
// Nearest pixel, or bilinear for 24 and 32 bits when resample is set; the four edges of the
// source blend with the background alike. Source and dest may be the same bitmap; a failure
// (an angle that is no number, a box beyond the size caps) leaves dest as it was.
void RotateBitmapAnyAngle(float angle, const TBitmap& source, TBitmap& dest, TColor backColour, bool resample);

// Reverses the order of the rows (mirror top to bottom).
void FlipBitmapX(TBitmap& bitmap);
// Reverses the order of the pixels in every row (mirror left to right).
void FlipBitmapY(TBitmap& bitmap);

}  // namespace vl

// Copying pixels between bitmaps: block copies, stretching by dropping or repeating pixels, and
// halftone stretching by area averaging. The canvas and the pixel-format conversions use these.
//
// Every routine converts between the two bitmaps' formats: a pixel written to an indexed bitmap
// takes the nearest colour of its palette (an indexed pixel keeps its index where the destination
// holds the same colour at that index); a pixel read from an indexed bitmap is its palette
// colour. The destination rectangle is clipped to the destination; source coordinates are kept
// inside the source (a part of the source rectangle outside it reads the nearest edge pixel).
// An empty rectangle (right <= left or bottom <= top) copies nothing, and so does a rectangle
// with a corner beyond +-2^29 or a side longer than 2^24 pixels: no image comes near those, and
// within them no size arithmetic can overflow.
#pragma once

#include "platform/graphics/graphic.h"

namespace vl {

class TBitmap;

enum TStretchMode : uint8_t {
  smDropOrRepeat,  // drops or repeats rows and columns; a 1-bit source shrunk keeps dark pixels
  smHalftone,      // each destination pixel is the area average of the source pixels it covers
};

// Source pixel (sx, sy) of a destination pixel: sx = left + (dx * sourceWidth) div destWidth,
// counted from the rectangles' corners. When a 1-bit source is shrunk, every source pixel of a
// destination pixel's block counts and the darker palette entry wins when any of them has it
// (black survives, as in the classic "AND" stretch mode; on equally dark entries index 0).
void StretchCopy(TBitmap& dest, const TRect& destRect, const TBitmap& source, const TRect& sourceRect);

// Area averaging on blue, green, red and the fourth byte: each destination pixel is the
// average of the source area it covers, each source pixel weighted by the part of it covered,
// rounded to nearest. Works on any formats through 32-bit colours.
void HalftoneStretch(TBitmap& dest, const TRect& destRect, const TBitmap& source, const TRect& sourceRect);

// A copy by the stretch mode: halftone stretching when the mode asks for it and the sizes differ,
// else StretchCopy (which, unscaled, is a block copy).
void CopyPixels(TBitmap& dest, const TRect& destRect, const TBitmap& source, const TRect& sourceRect,
                TStretchMode mode);

// The whole of source onto dest at (x, y), in source's size.
void BlockCopy(TBitmap& dest, int x, int y, const TBitmap& source);

}  // namespace vl

// Black and white at a brightness threshold, made straight from any bitmap a row at a time: the
// result (one bit a pixel) is the only new buffer, so converting a large 24-bit image costs little
// more than the image itself.
#pragma once

#include "platform/graphics/bitmap.h"

namespace vl {

// A 1-bit bitmap of the source's size with the palette black, white: a pixel is white when the
// red + green + blue of its colour (an indexed pixel's palette colour) is above 3 x threshold.
// With `sixteenColours` each colour is first taken to the nearest of the 16 standard colours, as a
// change to 4 bits per pixel takes it. Sources of 1, 4, 8, 24 and 32 bits per pixel; the padding
// bits of each row's last byte are set (white).
TBitmap BlackAndWhiteAt(const TBitmap& source, int threshold, bool sixteenColours);

}  // namespace vl

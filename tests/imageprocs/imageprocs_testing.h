// Helpers the image-processing tests share.
#pragma once

#include <cstdint>

#include "platform/graphics/bitmap.h"

namespace vltest {

// A bitmap of pseudo-random bytes (the same for the same seed): every pixel index or colour
// byte varies, and indexed bitmaps keep their default palette.
inline vl::TBitmap NoiseBitmap(int width, int height, vl::TPixelFormat pf, uint32_t seed = 1) {
  vl::TBitmap b(width, height, pf);
  uint32_t state = seed * 2654435761u + 1;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = b.ScanLine(y);
    const size_t bytes = b.RowPixelBytes();
    for (size_t i = 0; i < bytes; ++i) {
      state = state * 1103515245u + 12345u;
      row[i] = uint8_t(state >> 16);
    }
    // The spare bits of a last 1- or 4-bit byte stay 0, as the writer leaves them.
    const int spare = int(bytes * 8 - size_t(width) * vl::BitsPerPixel(pf));
    if (spare && bytes) row[bytes - 1] &= uint8_t(0xFF << spare);
  }
  return b;
}

// A 24-bit bitmap of one colour.
inline vl::TBitmap Solid24(int width, int height, vl::TColor colour) {
  vl::TBitmap b(width, height, vl::pf24bit);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b.SetPixelColor(x, y, colour);
  return b;
}

}  // namespace vltest

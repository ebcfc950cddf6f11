// Helpers the image-processing tests share.
#pragma once

#include <cstdint>
#include <string_view>

#include "imageprocs/resize.h"
#include "imageprocs/text_draw.h"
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

// AlphaTextOut with what it answers put in place: a copy of the image with the text, and the
// channel opened where the text opens it.
inline vl::TBitmap AlphaTextOnto(vl::TBitmap& image, vl::TAlpha& alpha, int x, int y, std::u16string_view text,
                                 uint8_t filterType, vl::TTextJustification justification, uint8_t transPercent,
                                 vl::TColor background) {
  vl::TAlphaTextPart part =
      vl::AlphaTextOut(image, alpha, x, y, text, filterType, justification, transPercent, background);
  vl::TBitmap drawn = image;
  if (part.Empty()) return drawn;
  vl::PastePart(drawn, part.left, part.top, part.pixels);
  vl::PastePart(alpha.AlphaChannel(), part.left, part.top, part.channel);
  return drawn;
}

}  // namespace vltest

// Ink amounts to screen colour, for the CMYK images of PSD and TIFF files: each of cyan, magenta
// and yellow over the black ink, colour = 255 - round(ink / 255 x (255 - black) + black).
#pragma once

#include <cstdint>

namespace vl {

// One ink over the black ink, rounded to nearest: n / 255 never lies half way, so the integer
// form rounds as the double-precision one does.
inline uint8_t InkToColour(uint8_t ink, uint8_t black) {
  const uint32_t x = (uint32_t(ink) * (255u - black) + 255u * black + 127u) / 255u;
  return uint8_t(255u - x);
}

}  // namespace vl

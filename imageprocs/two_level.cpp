/*
 * Turns a bitmap of any depth into a 1-bit black-and-white one, a row at a time. Each pixel is
 * white when its red, green and blue add up to more than three times the threshold. An indexed
 * source is judged once per palette entry; any other source is read as blue, green, red from each
 * pixel. The result packs eight pixels to a byte, with the leftmost pixel in the top bit.
 */
#include "imageprocs/two_level.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/graphics/palette.h"

namespace vl {

TBitmap BlackAndWhiteAt(const TBitmap& source, int threshold, bool sixteenColours) {
  const int width = source.Width();
  const int height = source.Height();
  // A new 1-bit bitmap is white, padding included, and has the palette black, white.
  TBitmap result(width, height, pf1bit);
  const auto& standard = StandardPalette16();
  std::optional<TColourMatcher> matcher;
  if (sixteenColours) matcher.emplace(standard);
  auto isWhite = [&](uint8_t red, uint8_t green, uint8_t blue) {
    if (matcher) {
      const TRGBQuad& q = standard[matcher->Nearest(red, green, blue)];
      red = q.Red;
      green = q.Green;
      blue = q.Blue;
    }
    // For example, with threshold 128 the sum must pass 384, so a pixel of 128, 128, 128 comes out
    // black.
    return int(red) + green + blue > 3 * threshold;
  };
  const TPixelFormat pf = source.PixelFormat();
  // Starts all false, so indexes past the end of a short palette read as black.
  std::array<bool, 256> whiteIndex{};
  if (IsIndexed(pf)) {
    const auto& palette = source.Palette();
    for (size_t i = 0; i < palette.size(); ++i) whiteIndex[i] = isWhite(palette[i].Red, palette[i].Green, palette[i].Blue);
  }
  // A 32-bit pixel takes four bytes, and its fourth byte is skipped.
  const size_t step = pf == pf32bit ? 4 : 3;
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = source.ScanLine(y);
    uint8_t* out = result.ScanLine(y);
    for (int x0 = 0; x0 < width; x0 += 8) {
      const int n = std::min(8, width - x0);
      uint8_t byte = 0;
      for (int k = 0; k < n; ++k) {
        const int x = x0 + k;
        const bool white = IsIndexed(pf) ? whiteIndex[size_t(GetPixelIndex(in, x, pf))]
                                         : isWhite(in[step * size_t(x) + 2], in[step * size_t(x) + 1], in[step * size_t(x)]);
        if (white) byte |= uint8_t(0x80 >> k);
      }
      // The bits past the row's last pixel keep the white they were made with.
      const uint8_t padding = uint8_t(0xFF >> n);
      out[x0 >> 3] = uint8_t((out[x0 >> 3] & padding) | byte);
    }
  }
  return result;
}

}  // namespace vl

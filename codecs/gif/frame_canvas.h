// What composing and optimising frames share: a canvas of colours, one 32-bit value a pixel, and
// the drawing of a frame's pixels onto it. Private to codecs/gif.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "codecs/gif/gif_image.h"

namespace vl::gif {

// A canvas pixel whose colour a viewer decides: never equal to a colour (which has a zero top
// byte).
constexpr uint32_t kUnknown = 0xFF000000;

// The colours of a palette as canvas values, 256 of them.
inline std::array<uint32_t, 256> PaletteColours(const std::vector<TRGBQuad>& palette) {
  std::array<uint32_t, 256> colours{};
  for (size_t i = 0; i < palette.size(); ++i) colours[i] = QuadToColor(palette[i]);
  return colours;
}
inline std::array<uint32_t, 256> PaletteColours(const TBitmap& bitmap) { return PaletteColours(bitmap.Palette()); }

// Draws `width` pixels of a frame's row onto a canvas row, each the colour of the palette index
// indexAt(x) gives, passing over the frame's transparent pixels.
template <class IndexAt>
void DrawRow(uint32_t* out, int width, const TGIFFrame& frame, const std::array<uint32_t, 256>& colours,
             IndexAt indexAt) {
  for (int x = 0; x < width; ++x) {
    const int index = indexAt(x);
    if (frame.IsTransparent && index == frame.TransColour) continue;
    out[x] = colours[size_t(index)];
  }
}

// Draws a frame's pixels onto a canvas of width x height colours at the frame's place, passing
// over its transparent pixels; returns the width and height of the area it covers.
inline std::pair<int, int> DrawOnto(std::span<uint32_t> canvas, int width, int height, const TGIFFrame& frame,
                             const TBitmap& bitmap) {
  const auto colours = PaletteColours(bitmap);
  const TPixelFormat pf = bitmap.PixelFormat();
  const int w = std::max(0, std::min(bitmap.Width(), width - frame.ImageLeft));
  const int h = std::max(0, std::min(bitmap.Height(), height - frame.ImageTop));
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = bitmap.ScanLine(y);
    uint32_t* out = canvas.data() + size_t(frame.ImageTop + y) * size_t(width) + frame.ImageLeft;
    if (pf == pf8bit) {
      DrawRow(out, w, frame, colours, [row](int x) { return row[x]; });
    } else {
      DrawRow(out, w, frame, colours, [row, pf](int x) { return GetPixelIndex(row, x, pf); });
    }
  }
  return {w, h};
}

}  // namespace vl::gif

// Helpers the text tests share.
#pragma once

#include <algorithm>
#include <climits>

#include "platform/graphics/bitmap.h"

namespace vltest {

// The smallest rectangle holding every pixel of a colour (empty when there is none).
inline vl::TRect ColourBox(const vl::TBitmap& b, vl::TColor colour) {
  vl::TRect r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.PixelColor(x, y) == colour) {
        r.Left = std::min(r.Left, x);
        r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x + 1);
        r.Bottom = std::max(r.Bottom, y + 1);
      }
  return r.Right < r.Left ? vl::TRect{} : r;
}

// The same for every pixel that is not the background colour.
inline vl::TRect InkBox(const vl::TBitmap& b, vl::TColor background = vl::clWhite) {
  vl::TRect r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.PixelColor(x, y) != background) {
        r.Left = std::min(r.Left, x);
        r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x + 1);
        r.Bottom = std::max(r.Bottom, y + 1);
      }
  return r.Right < r.Left ? vl::TRect{} : r;
}

inline int CountColour(const vl::TBitmap& b, vl::TColor colour) {
  int n = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) n += b.PixelColor(x, y) == colour;
  return n;
}

}  // namespace vltest

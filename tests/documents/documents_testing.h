// Helpers the tests of the document formats share: pixels as RGB bytes, row after row, from our
// bitmaps and from ImageMagick's reading of a file, and how many bytes two such readings differ in.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "tests/support/testing.h"

namespace vltest {

inline std::vector<uint8_t> RgbOf(const vl::TBitmap& b) {
  std::vector<uint8_t> rgb;
  rgb.reserve(size_t(b.Width()) * size_t(b.Height()) * 3);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const vl::TColor c = b.PixelColor(x, y);
      rgb.push_back(uint8_t(c));
      rgb.push_back(uint8_t(c >> 8));
      rgb.push_back(uint8_t(c >> 16));
    }
  return rgb;
}

// ImageMagick's pixels of a file (frame `frame` from 0), as 8-bit RGB bytes.
inline std::vector<uint8_t> MagickRgb(const std::string& path, int frame = 0) {
  const auto r = Run("convert " + Quote(path + "[" + std::to_string(frame) + "]") + " -depth 8 rgb:-", false);
  return std::vector<uint8_t>(r.output.begin(), r.output.end());
}

// The number of bytes that differ by more than `tolerance`.
inline size_t Differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tolerance = 0) {
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += std::abs(int(a[i]) - int(b[i])) > tolerance;
  return n;
}

}  // namespace vltest

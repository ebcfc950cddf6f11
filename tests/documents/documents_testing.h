// Helpers the tests of the document formats share: pixels as RGB bytes, row after row, from our
// bitmaps and from ImageMagick's reading of a file, and how many bytes two such readings differ in.
#pragma once

#include <zlib.h>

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

// The mean difference of two readings, in levels per byte; 255 when their sizes differ.
inline double MeanLevels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 255;
  uint64_t sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += uint64_t(std::abs(int(a[i]) - int(b[i])));
  return double(sum) / double(a.size());
}

// zlib data of `count` copies of `row` followed by `last` (when not empty), compressed a row at a
// time, so a large flat image costs little to make.
inline std::vector<uint8_t> ZlibOfRows(const std::vector<uint8_t>& row, uint32_t count,
                                       const std::vector<uint8_t>& last = {}) {
  z_stream z{};
  deflateInit(&z, 6);
  std::vector<uint8_t> out, buffer(65536);
  for (uint32_t i = 0; i <= count; ++i) {
    const std::vector<uint8_t>& input = i < count ? row : last;
    z.next_in = const_cast<Bytef*>(input.data());
    z.avail_in = uInt(input.size());
    do {
      z.next_out = buffer.data();
      z.avail_out = uInt(buffer.size());
      deflate(&z, i < count ? Z_NO_FLUSH : Z_FINISH);
      out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return out;
}

}  // namespace vltest

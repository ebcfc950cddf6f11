// Helpers the TIFF tests share: source pictures written as PNM files for the tools to convert,
// and our decoded pages and the tools' pixels brought to one form (RGB bytes, row after row).
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "documents/tiff/tif_image.h"
#include "platform/core/strings.h"
#include "platform/graphics/bitmap.h"
#include "tests/documents/documents_testing.h"
#include "tests/support/testing.h"

namespace vltest {

// A picture of random pixels with runs, so that every coder has repeats and changes to code:
// channels 3 (P6), 1 (P5 grey) or 0 (P4 black and white).
inline std::vector<uint8_t> NoisePnm(int width, int height, int channels, unsigned seed) {
  std::mt19937 rng(seed);
  std::string header = (channels == 3 ? "P6\n" : channels == 1 ? "P5\n" : "P4\n") + std::to_string(width) + " " +
                       std::to_string(height) + (channels ? "\n255\n" : "\n");
  std::vector<uint8_t> out(header.begin(), header.end());
  if (channels == 0) {
    const int rowBytes = (width + 7) / 8;
    for (int y = 0; y < height; ++y) {
      std::vector<uint8_t> row(size_t(rowBytes), 0);
      int x = 0;
      bool black = rng() % 2;
      while (x < width) {
        const int run = int(rng() % (rng() % 4 == 0 ? 300 : 12)) + 1;
        for (int i = x; i < std::min(width, x + run); ++i)
          if (black) row[size_t(i / 8)] |= uint8_t(0x80 >> (i % 8));
        x += run;
        black = !black;
      }
      out.insert(out.end(), row.begin(), row.end());
    }
    return out;
  }
  uint8_t last[3] = {0, 0, 0};
  for (int i = 0; i < width * height; ++i) {
    if (rng() % 3 == 0)
      for (int c = 0; c < channels; ++c) last[c] = uint8_t(rng());
    for (int c = 0; c < channels; ++c) out.push_back(last[c]);
  }
  return out;
}

// Our reading of page `page` of a file, as RGB bytes.
inline std::vector<uint8_t> OurRgb(const std::vector<uint8_t>& file, int page = 1) {
  vl::TTIFImage tif;
  tif.ImageNumber = page;
  tif.LoadFromBytes(file);
  return RgbOf(tif.Decode());
}

}  // namespace vltest

// Helpers the graphics tests share: patterned bitmaps, pixel comparison and a BMP file builder
// for inputs our writer never produces.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "tests/support/round_trip_testing.h"
#include "tests/support/testing.h"

namespace vltest {

// A bitmap whose pixels differ across the image: every palette index occurs on an indexed
// bitmap; on a true-colour one colours vary in red, green and blue (and the fourth byte stays 0).
inline vl::TBitmap PatternBitmap(int width, int height, vl::TPixelFormat pf) {
  vl::TBitmap b(width, height, pf);
  const int entries = vl::PaletteSizeOf(pf);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      if (entries) {
        vl::SetPixelIndex(row, x, pf, (x * 7 + y * 3) % entries);
      } else {
        uint8_t* p = row + x * (pf == vl::pf24bit ? 3 : 4);
        p[0] = uint8_t(x * 255 / std::max(1, width - 1));
        p[1] = uint8_t(y * 255 / std::max(1, height - 1));
        p[2] = uint8_t((x * 31 + y * 17) & 0xFF);
      }
    }
  }
  return b;
}

// An 8-bit channel of marks, every pixel the value.
inline vl::TBitmap MarkChannel(int width, int height, uint8_t value) {
  vl::TBitmap channel(width, height, vl::pf8bit);
  std::memset(channel.Bits(), value, channel.Stride() * size_t(height));
  return channel;
}

// The colour of every pixel, row by row from the top (through the palette for indexed bitmaps).
inline std::vector<vl::TColor> Colours(const vl::TBitmap& b) {
  std::vector<vl::TColor> out;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) out.push_back(b.PixelColor(x, y));
  return out;
}

// The picture as one character a pixel, a row a line: '#' black, '.' white, 'r' red, 'b' blue,
// '?' any other colour.
inline std::string ColourRows(const vl::TBitmap& b) {
  std::string s;
  for (int y = 0; y < b.Height(); ++y) {
    for (int x = 0; x < b.Width(); ++x) {
      const vl::TColor c = b.PixelColor(x, y);
      s += c == vl::clBlack                   ? '#'
           : c == vl::clWhite                 ? '.'
           : c == vl::RGBColor(255, 0, 0)     ? 'r'
           : c == vl::RGBColor(0, 0, 255)     ? 'b'
                                              : '?';
    }
    s += '\n';
  }
  return s;
}

// Same size, format, palette and pixel bytes (padding not compared).
inline ::testing::AssertionResult SameBitmap(const vl::TBitmap& a, const vl::TBitmap& b) {
  return SamePicture(a, b, Exactly());
}

// A BMP file put together field by field.
struct BmpLayout {
  int32_t width = 1;
  int32_t height = 1;
  uint16_t bitCount = 24;
  uint32_t compression = 0;
  uint32_t headerSize = 40;
  uint32_t coloursUsed = 0;         // written as given
  std::vector<uint32_t> masks;      // inside a V2+ header, or after a 40-byte one
  std::vector<vl::TRGBQuad> table;  // 4 bytes an entry (3 with a 12-byte header)
  std::vector<uint8_t> pixels;
  int64_t dataOffset = -1;          // -1: right after the table
};

inline void PutLE(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

inline std::vector<uint8_t> BuildBmp(const BmpLayout& s) {
  std::vector<uint8_t> header;
  PutLE(header, s.headerSize, 4);
  if (s.headerSize == 12) {
    PutLE(header, uint32_t(s.width), 2);
    PutLE(header, uint32_t(s.height), 2);
    PutLE(header, 1, 2);
    PutLE(header, s.bitCount, 2);
  } else {
    PutLE(header, uint32_t(s.width), 4);
    PutLE(header, uint32_t(s.height), 4);
    PutLE(header, 1, 2);
    PutLE(header, s.bitCount, 2);
    PutLE(header, s.compression, 4);
    PutLE(header, uint32_t(s.pixels.size()), 4);
    PutLE(header, 2835, 4);
    PutLE(header, 2835, 4);
    PutLE(header, s.coloursUsed, 4);
    PutLE(header, 0, 4);
    size_t m = 0;
    while (header.size() + 4 <= s.headerSize && m < s.masks.size()) PutLE(header, s.masks[m++], 4);
    header.resize(s.headerSize, 0);
    for (; m < s.masks.size(); ++m) PutLE(header, s.masks[m], 4);
  }
  for (const auto& q : s.table) {
    header.push_back(q.Blue);
    header.push_back(q.Green);
    header.push_back(q.Red);
    if (s.headerSize != 12) header.push_back(0);
  }
  const uint32_t offset = s.dataOffset >= 0 ? uint32_t(s.dataOffset) : uint32_t(14 + header.size());
  std::vector<uint8_t> file = {'B', 'M'};
  PutLE(file, uint32_t(14 + header.size() + s.pixels.size()), 4);
  PutLE(file, 0, 4);
  PutLE(file, offset, 4);
  file.insert(file.end(), header.begin(), header.end());
  file.insert(file.end(), s.pixels.begin(), s.pixels.end());
  return file;
}

// Writes the bitmap as a binary PPM (P6), the plainest form every checking tool reads.
inline void WritePpm(const vl::TBitmap& b, const std::string& path) {
  std::string ppm = "P6\n" + std::to_string(b.Width()) + " " + std::to_string(b.Height()) + "\n255\n";
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const vl::TColor c = b.PixelColor(x, y);
      ppm += char(vl::GetRValue(c));
      ppm += char(vl::GetGValue(c));
      ppm += char(vl::GetBValue(c));
    }
  WriteBytes(path, std::vector<uint8_t>(ppm.begin(), ppm.end()));
}

}  // namespace vltest

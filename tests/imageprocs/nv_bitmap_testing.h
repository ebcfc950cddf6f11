// Helpers the tests of the general-purpose bitmap's operations share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imageprocs/nv_bitmap.h"

namespace vl {

// The tests' view of the private helpers.
struct TnvBitmapProbe {
  static int ApplyKernel(TnvBitmap& b, const TConvolutionKernel& k) { return b.ApplyKernel(k); }
  static int GetColorCount(const TnvBitmap& b, TColor c) { return b.GetColorCount(c); }
  static int GetPixelRGB(const TnvBitmap& b, uint8_t& r, uint8_t& g, uint8_t& bl, int x, int y) {
    return b.GetPixelRGB(r, g, bl, x, y);
  }
  static const std::vector<uint8_t>& Mask(const TnvBitmap& b) { return b.PPixelsSelected; }
};

}  // namespace vl

namespace nvtest {

// Rows of text, one character a pixel: '#' black, '.' white, other letters from the legend.
struct Legend {
  char key;
  vl::TColor colour;
};

// A 24-bit TnvBitmap drawn from rows of characters.
inline void Draw(vl::TnvBitmap& image, const std::vector<std::string>& rows, const std::vector<Legend>& legend = {}) {
  vl::TBMPImage b;
  b.SetPixelFormat(vl::pf24bit);
  b.SetSize(int(rows[0].size()), int(rows.size()));
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const char c = rows[size_t(y)][size_t(x)];
      vl::TColor colour = c == '#' ? vl::RGBColor(0, 0, 0) : vl::RGBColor(255, 255, 255);
      for (const Legend& l : legend)
        if (l.key == c) colour = l.colour;
      b.SetPixelColor(x, y, colour);
    }
  image.Assign(b);
}

// A TnvBitmap of the format and palette, every pixel index 0 unless set later.
inline void Indexed(vl::TnvBitmap& image, int width, int height, vl::TPixelFormat pf,
                    const std::vector<vl::TRGBQuad>& palette) {
  vl::TBMPImage b;
  b.SetPixelFormat(pf);
  b.SetSize(width, height);
  b.SetColorTable(palette);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) vl::SetPixelIndex(b.ScanLine(y), x, pf, 0);
  image.Assign(b);
}

// The pixels as rows of characters: '#' black, '.' white, '?' anything else.
inline std::vector<std::string> Picture(const vl::TBitmap& b) {
  std::vector<std::string> rows;
  for (int y = 0; y < b.Height(); ++y) {
    std::string row;
    for (int x = 0; x < b.Width(); ++x) {
      const vl::TColor c = b.PixelColor(x, y);
      row += c == vl::RGBColor(0, 0, 0) ? '#' : c == vl::RGBColor(255, 255, 255) ? '.' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

// A selection mask as rows of '1' and '0'.
inline std::vector<std::string> MaskRows(const vl::TnvBitmap& b) {
  const auto& mask = vl::TnvBitmapProbe::Mask(b);
  std::vector<std::string> rows;
  for (int y = 0; y < b.Height(); ++y) {
    std::string row;
    for (int x = 0; x < b.Width(); ++x) row += mask[size_t(y) * size_t(b.Width()) + size_t(x)] ? '1' : '0';
    rows.push_back(row);
  }
  return rows;
}

// Red, green and blue of a 24-bit pixel.
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};
inline Rgb PixelRgb(const vl::TBitmap& b, int x, int y) {
  const vl::TColor c = b.PixelColor(x, y);
  return {vl::GetRValue(c), vl::GetGValue(c), vl::GetBValue(c)};
}
inline void PrintTo(const Rgb& c, std::ostream* os) { *os << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }

// A 24-bit alpha channel of the image's size, every byte the value.
inline void GiveAlpha(vl::TnvBitmap& image, uint8_t value) {
  vl::TAlpha& alpha = image.Alpha();
  alpha.SetWidth(image.Width());
  alpha.SetHeight(image.Height());
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) alpha.SetAlphaPixel(x, y, value);
  alpha.SetTransparencyType(vl::ttAlpha);
}

}  // namespace nvtest

// Small bitmaps built from tables of colours or indexes, for the colour routines' tests.
#pragma once

#include <vector>

#include "platform/graphics/bitmap.h"
#include "tests/platform/graphics/graphics_testing.h"

namespace vltest {

// A 24-bit bitmap; rows[y][x] is the colour of pixel (x, y).
inline vl::TBitmap Bitmap24(const std::vector<std::vector<vl::TColor>>& rows) {
  vl::TBitmap b(rows.empty() ? 0 : int(rows[0].size()), int(rows.size()), vl::pf24bit);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) b.SetPixelColor(x, y, rows[y][x]);
  return b;
}

// An indexed bitmap with the given palette (the rest of the format's entries black) and indexes.
inline vl::TBitmap Indexed(vl::TPixelFormat pf, const std::vector<vl::TColor>& palette,
                           const std::vector<std::vector<int>>& rows) {
  vl::TBitmap b(rows.empty() ? 0 : int(rows[0].size()), int(rows.size()), pf);
  std::vector<vl::TRGBQuad> table(b.Palette().size());
  for (size_t i = 0; i < palette.size() && i < table.size(); ++i) table[i] = vl::ColorToQuad(palette[i]);
  b.SetColorTable(table);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) vl::SetPixelIndex(b.ScanLine(y), x, pf, rows[y][x]);
  return b;
}

inline std::vector<int> Indexes(const vl::TBitmap& b) {
  std::vector<int> v;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) v.push_back(vl::GetPixelIndex(b.ScanLine(y), x, b.PixelFormat()));
  return v;
}

inline std::vector<vl::TColor> PaletteColours(const vl::TBitmap& b) {
  std::vector<vl::TColor> v;
  for (const auto& q : b.Palette()) v.push_back(vl::QuadToColor(q));
  return v;
}

}  // namespace vltest

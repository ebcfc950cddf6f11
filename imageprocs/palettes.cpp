/*
 * Moves colour tables between indexed bitmaps and fixed tables or TColor maps, and answers
 * questions about palettes and pixel values. A size field chooses how many map entries count, 2 <<
 * field; TableOf pads them with black to the bitmap's palette length, so a map can be written back
 * keeping either each pixel's index or its colour. Lookups find an exact palette index or the
 * nearest map entry by RGB distance.
 */
#include "imageprocs/palettes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/numbers.h"

namespace vl {

namespace {

// The entries of the map a size field covers, as a colour table with the rest black.
std::vector<TRGBQuad> TableOf(const TColourMap& map, int sizeField, size_t formatEntries) {
  std::vector<TRGBQuad> table(formatEntries);
  const size_t n = std::min<size_t>(SizeFieldEntries(sizeField), formatEntries);
  for (size_t i = 0; i < n; ++i) table[i] = ColorToQuad(map[i]);
  return table;
}

}  // namespace

const std::array<TRGBQuad, 256>& GreyPalette() {
  // Built on the first call only; entry i is the grey with all three channels equal to i.
  static const std::array<TRGBQuad, 256> greys = [] {
    std::array<TRGBQuad, 256> g;
    for (int i = 0; i < 256; ++i) g[i] = RGBQuad(uint8_t(i), uint8_t(i), uint8_t(i));
    return g;
  }();
  return greys;
}

// The field is clamped first: 3 gives 16, 7 gives 256, and -1 or 9 give 2 and 256.
int SizeFieldEntries(int sizeField) { return 2 << std::clamp(sizeField, 0, 7); }

void SplitColour(TColor colour, uint8_t& red, uint8_t& green, uint8_t& blue) {
  red = GetRValue(colour);
  green = GetGValue(colour);
  blue = GetBValue(colour);
}

void ReadColourTable(const TBitmap& bitmap, int start, int count, TRGBQuadArray& table) {
  // Zeroed first, so a non-indexed bitmap or a bad start leaves all zeros, and entries past the
  // copied ones stay zero.
  table.fill(TRGBQuad{});
  if (!IsIndexed(bitmap.PixelFormat())) return;
  const auto& palette = bitmap.Palette();
  if (start < 0 || count <= 0 || size_t(start) >= palette.size()) return;
  // E.g. a 16-entry palette read from start 10 with count 16 fills six entries.
  const size_t n = std::min({size_t(count), palette.size() - size_t(start), table.size()});
  for (size_t i = 0; i < n; ++i) table[i] = RGBQuad(palette[start + i].Red, palette[start + i].Green, palette[start + i].Blue);
}

void GetLogPalette(const TBitmap& bitmap, TLogPalette& logPalette) {
  if (!IsIndexed(bitmap.PixelFormat())) return;
  const auto& palette = bitmap.Palette();
  // Entries must hold as many entries as the palette; a non-indexed bitmap leaves logPalette as it
  // was.
  for (size_t i = 0; i < palette.size(); ++i)
    logPalette.Entries[i] = TPaletteEntry{palette[i].Red, palette[i].Green, palette[i].Blue, 0};
}

void GetColourMap(const TBitmap& bitmap, TColourMap& map) {
  const TPixelFormat pf = bitmap.PixelFormat();
  // Formats other than 1- and 4-bit take 256 entries, so a non-indexed bitmap gets a map built
  // from an all-zero table.
  const int count = pf == pf1bit ? 2 : pf == pf4bit ? 16 : 256;
  TRGBQuadArray table;
  ReadColourTable(bitmap, 0, count, table);
  for (int i = 0; i < count; ++i) map[i] = QuadToColor(table[i]);
}

void SetColourMap(TBitmap& bitmap, const TColourMap& map, int sizeField) {
  // The platform's table assignment keeps every pixel's index by itself.
  if (!IsIndexed(bitmap.PixelFormat())) return;
  bitmap.SetColorTable(TableOf(map, sizeField, bitmap.Palette().size()));
}

void SetColourMapKeepColours(TBitmap& bitmap, const TColourMap& map, int sizeField) {
  if (!IsIndexed(bitmap.PixelFormat())) return;
  const std::vector<TRGBQuad> table = TableOf(map, sizeField, bitmap.Palette().size());
  const size_t n = std::min<size_t>(SizeFieldEntries(sizeField), table.size());
  // Pixels choose among the new entries only; the black entries past them are padding.
  bitmap.ReplacePalette(std::span<const TRGBQuad>(table.data(), n));
}

bool IsGreyPalette(const TBitmap& bitmap) {
  if (!IsIndexed(bitmap.PixelFormat())) return false;
  // An indexed bitmap with an empty palette counts as grey.
  return std::all_of(bitmap.Palette().begin(), bitmap.Palette().end(),
                     [](const TRGBQuad& q) { return q.Red == q.Green && q.Green == q.Blue; });
}

int FindColourIndex(const TBitmap& bitmap, TColor colour) {
  if (!IsIndexed(bitmap.PixelFormat())) return -1;
  const auto& palette = bitmap.Palette();
  // The lowest matching index wins when colours repeat.
  for (size_t i = 0; i < palette.size(); ++i)
    if (QuadToColor(palette[i]) == colour) return int(i);
  return -1;
}

int FindNearestColour(TColor colour, TColor& nearest, const TColourMap& map, int sizeField) {
  // Above the largest possible distance, sqrt(3) * 255 = 441.67.
  float best = 442.0f;
  const int n = SizeFieldEntries(sizeField);
  // There are always at least two entries, each within 441.67, so nearest is always set; strict <
  // keeps the first of equal distances. E.g. (13,4,0) against (10,0,0) gives 5.
  for (int i = 0; i < n; ++i) {
    if (map[i] == colour) {
      nearest = colour;
      return 0;
    }
    const int dr = int(GetRValue(map[i])) - GetRValue(colour);
    const int dg = int(GetGValue(map[i])) - GetGValue(colour);
    const int db = int(GetBValue(map[i])) - GetBValue(colour);
    const float distance = std::sqrt(float(dr * dr + dg * dg + db * db));
    if (distance < best) {
      nearest = map[i];
      best = distance;
    }
  }
  return int(Round(best));
}

int CountColours(const TBitmap& bitmap) {
  const TPixelFormat pf = bitmap.PixelFormat();
  if (bitmap.Empty() || (pf != pf1bit && pf != pf4bit && pf != pf8bit && pf != pf24bit)) return -1;
  // A presence bit per possible value counts what a hash of the values would, without probing.
  const size_t values = pf == pf24bit ? size_t(1) << 24 : 256;
  // 2^24 values need 2^18 words (2 MiB); value 70 sits in word 1, bit 6. Indexed formats count
  // distinct indices, so two indices of one colour count twice.
  std::vector<uint64_t> seen(values / 64);
  int count = 0;
  auto add = [&](uint32_t value) {
    uint64_t& word = seen[value >> 6];
    const uint64_t bit = uint64_t(1) << (value & 63);
    if (!(word & bit)) {
      word |= bit;
      ++count;
    }
  };
  for (int y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* row = bitmap.ScanLine(y);
    const int w = bitmap.Width();
    if (pf == pf24bit) {
      for (int x = 0; x < w; ++x, row += 3) add(uint32_t(row[0]) << 16 | uint32_t(row[1]) << 8 | row[2]);
    } else if (pf == pf8bit) {
      for (int x = 0; x < w; ++x) add(row[x]);
    } else {
      for (int x = 0; x < w; ++x) add(uint32_t(GetPixelIndex(row, x, pf)));
    }
  }
  return count;
}

}  // namespace vl

#include "imageprocs/colour_depth.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "imageprocs/hash_tables.h"
#include "imageprocs/pixel_vector.h"
#include "imageprocs/quantize.h"
#include "platform/core/numbers.h"
#include "platform/graphics/palette.h"
#include "platform/graphics/stretch.h"

namespace vl {

namespace {

int32_t ColourKey(uint8_t red, uint8_t green, uint8_t blue) { return int32_t(red) * 65536 + green * 256 + blue; }

// (blue + green + red) div 3 for every possible sum.
const std::array<uint8_t, 766>& ThirdOfSum() {
  static const std::array<uint8_t, 766> table = [] {
    std::array<uint8_t, 766> t{};
    for (int i = 0; i < 766; ++i) t[i] = uint8_t(i / 3);
    return t;
  }();
  return table;
}

// Pixel counts per palette index.
std::array<uint64_t, 256> IndexHistogram(const TBitmap& bitmap) {
  std::array<uint64_t, 256> counts{};
  const TPixelFormat pf = bitmap.PixelFormat();
  for (int y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* row = bitmap.ScanLine(y);
    if (pf == pf8bit)
      for (int x = 0; x < bitmap.Width(); ++x) ++counts[row[x]];
    else
      for (int x = 0; x < bitmap.Width(); ++x) ++counts[GetPixelIndex(row, x, pf)];
  }
  return counts;
}

uint8_t Average(uint64_t sum, uint64_t count) { return uint8_t(Round(double(sum) / double(count))); }

// The two-colour palette of ReduceToMono for an indexed source.
std::array<TRGBQuad, 2> SplitByBrightness(const TBitmap& source) {
  const auto counts = IndexHistogram(source);
  const auto& palette = source.Palette();
  uint64_t total = 0;
  uint64_t pixels = 0;
  for (size_t i = 0; i < palette.size(); ++i) {
    total += counts[i] * (uint64_t(palette[i].Red) + palette[i].Green + palette[i].Blue);
    pixels += counts[i];
  }
  // An image without pixels has no mean; both groups stay empty.
  const int64_t mean = pixels ? Round(double(total) / (3.0 * double(pixels))) : 0;
  uint64_t sums[2][3] = {};
  uint64_t members[2] = {};
  for (size_t i = 0; i < palette.size(); ++i) {
    const TRGBQuad& q = palette[i];
    const int group = (int(q.Red) + q.Green + q.Blue) / 3 < mean ? 0 : 1;
    sums[group][0] += counts[i] * q.Red;
    sums[group][1] += counts[i] * q.Green;
    sums[group][2] += counts[i] * q.Blue;
    members[group] += counts[i];
  }
  std::array<TRGBQuad, 2> entries{};
  for (int g = 0; g < 2; ++g)
    if (members[g])
      entries[g] = RGBQuad(Average(sums[g][0], members[g]), Average(sums[g][1], members[g]),
                           Average(sums[g][2], members[g]));
  return entries;
}

// A colour whose pixels take an entry of their own, which no other pixel takes.
struct KeptColour {
  uint32_t colour = 0xFFFFFFFF;  // 0x00RRGGBB; no colour has this value
  uint8_t index = 0;
};

// Gives every pixel of a true-colour source the index of its nearest palette colour in Dest, the
// answer the platform's block copy gives; only the first `candidates` entries are looked at, and
// the pixels of a kept colour take its entry. Photos repeat their colours, so the answers of
// recent colours are kept in a table of hashed colours and most pixels need no search.
void MapColours(const TBitmap& source, TBitmap& dest, size_t candidates = 256, KeptColour kept = {}) {
  candidates = std::min(candidates, dest.Palette().size());
  std::optional<TColourMatcher> matcher;
  if (candidates > 0) matcher.emplace(std::span<const TRGBQuad>(dest.Palette().data(), candidates));
  const uint64_t pixels = uint64_t(source.Width()) * uint64_t(source.Height());
  int bits = 8;
  while (bits < 18 && (uint64_t(1) << bits) < pixels) ++bits;
  // Per entry the colour plus 1 (0: empty) and its index.
  std::vector<uint32_t> tags(size_t(1) << bits, 0);
  std::vector<uint8_t> indexes(size_t(1) << bits);
  const int step = source.PixelFormat() == pf24bit ? 3 : 4;
  const TPixelFormat pf = dest.PixelFormat();
  for (int y = 0; y < source.Height(); ++y) {
    const uint8_t* p = source.ScanLine(y);
    uint8_t* to = dest.ScanLine(y);
    for (int x = 0; x < source.Width(); ++x, p += step) {
      const uint32_t colour = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
      const size_t slot = (colour * 2654435761u) >> (32 - bits);
      if (tags[slot] != colour + 1) {
        tags[slot] = colour + 1;
        // Without candidates every pixel has the kept colour.
        indexes[slot] = colour == kept.colour || !matcher ? kept.index : matcher->Nearest(p[2], p[1], p[0]);
      }
      if (pf == pf8bit)
        to[x] = indexes[slot];
      else
        SetPixelIndex(to, x, pf, indexes[slot]);
    }
  }
}

// A bitmap of Source's size in the format with the given palette entries (the rest black), Source
// drawn onto it: each pixel the nearest palette colour.
TBitmap DrawnWithPalette(const TBitmap& source, TPixelFormat pixelFormat, std::span<const TRGBQuad> entries) {
  const int w = source.Width(), h = source.Height();
  CheckBitmapSize(w, h, pixelFormat);
  // Every pixel is written below, so the new bitmap needs no fill of its own.
  TBitmapBuilder result(w, h, pixelFormat);
  std::vector<TRGBQuad>& palette = result.Palette();
  std::fill(palette.begin(), palette.end(), TRGBQuad{});
  std::copy_n(entries.begin(), std::min(entries.size(), palette.size()), palette.begin());
  if (source.PixelFormat() == pf24bit || source.PixelFormat() == pf32bit)
    MapColours(source, result.Bitmap());
  else
    BlockCopy(result.Bitmap(), 0, 0, source);
  return result.Take();
}

}  // namespace

void DuplicateBitmap(const TBitmap& source, TBitmap& dest) { dest.Assign(source); }

void ConvertToGreyscale(const TBitmap& source, TBitmap& dest) {
  const int w = source.Width();
  CheckBitmapSize(w, source.Height(), pf8bit);
  // Every pixel is written below, so the new bitmap needs no fill of its own.
  TBitmapBuilder result(w, source.Height(), pf8bit);
  result.Palette().assign(GreyPalette().begin(), GreyPalette().end());
  const auto& third = ThirdOfSum();
  const TPixelFormat pf = source.PixelFormat();
  std::array<uint8_t, 256> greyOfIndex{};
  for (size_t i = 0; i < source.Palette().size(); ++i) {
    const TRGBQuad& q = source.Palette()[i];
    greyOfIndex[i] = third[q.Blue + q.Green + q.Red];
  }
  for (int y = 0; y < source.Height(); ++y) {
    const uint8_t* from = source.ScanLine(y);
    uint8_t* to = result.Row(y);
    if (pf == pf24bit || pf == pf32bit) {
      GreyRow(from, size_t(w), pf == pf24bit ? 3 : 4, to);
    } else {
      for (int x = 0; x < w; ++x) to[x] = greyOfIndex[GetPixelIndex(from, x, pf)];
    }
  }
  dest = result.Take();
}

void ReduceToMono(const TBitmap& source, TBitmap& dest) {
  if (source.PixelFormat() == pf1bit) {
    DuplicateBitmap(source, dest);
    return;
  }
  std::array<TRGBQuad, 2> entries{};
  if (source.PixelFormat() == pf4bit || source.PixelFormat() == pf8bit) entries = SplitByBrightness(source);
  dest = DrawnWithPalette(source, pf1bit, entries);
}

void ReduceColours(const TBitmap& source, TBitmap& dest, TPixelFormat pixelFormat) {
  const TPixelFormat from = source.PixelFormat();
  if (pixelFormat == pf1bit) {
    if (from == pf24bit || from == pf32bit) {
      TBitmap fourBits;
      ReduceColours(source, fourBits, pf4bit);
      ReduceToMono(fourBits, dest);
    } else {
      ReduceToMono(source, dest);
    }
    return;
  }
  if (pixelFormat != pf4bit && pixelFormat != pf8bit) return;
  if (BitsPerPixel(from) < BitsPerPixel(pixelFormat)) {
    dest.SetPixelFormat(pixelFormat);
    return;
  }
  const int maxColors = pixelFormat == pf4bit ? 16 : 256;
  TColorQuantizer quantizer(maxColors, pixelFormat == pf4bit ? 4 : 8);
  if (from == pf32bit) {
    // The quantiser reads 24-bit pixels; the fourth byte plays no part in the colour.
    TBitmap rgb(source);
    rgb.SetPixelFormat(pf24bit);
    quantizer.ProcessImage(rgb);
  } else {
    quantizer.ProcessImage(source);
  }
  TRGBQuadArray table{};
  quantizer.GetColorTable(table);
  dest = DrawnWithPalette(source, pixelFormat, std::span<const TRGBQuad>(table.data(), size_t(maxColors)));
}

int ReduceColoursKeeping(const TBitmap& source, TBitmap& dest, TColor kept, TPixelFormat pixelFormat) {
  const TPixelFormat from = source.PixelFormat();
  const int bits = BitsPerPixel(pixelFormat);
  if ((from != pf24bit && from != pf32bit) || (bits != 1 && bits != 4 && bits != 8)) {
    ReduceColours(source, dest, pixelFormat);
    return -1;
  }
  const TRGBQuad keptQuad = ColorToQuad(kept);
  const uint32_t keptColour = uint32_t(keptQuad.Red) << 16 | uint32_t(keptQuad.Green) << 8 | keptQuad.Blue;
  const int entries = PaletteSizeOf(pixelFormat);
  TColorQuantizer quantizer(entries - 1, bits);
  quantizer.LeaveOut(keptColour);
  TBitmap rgb;
  if (from == pf32bit) {
    // The quantiser reads 24-bit pixels; the fourth byte plays no part in the colour.
    rgb = source;
    rgb.SetPixelFormat(pf24bit);
  }
  quantizer.ProcessImage(from == pf32bit ? rgb : source);
  if (quantizer.LeftOutPixels() == 0) {
    ReduceColours(source, dest, pixelFormat);
    return -1;
  }
  TRGBQuadArray table{};
  quantizer.GetColorTable(table);
  const int count = quantizer.ColorCount();
  table[size_t(count)] = keptQuad;
  const int w = source.Width(), h = source.Height();
  CheckBitmapSize(w, h, pixelFormat);
  TBitmapBuilder result(w, h, pixelFormat);
  result.Palette().assign(table.begin(), table.begin() + entries);
  MapColours(source, result.Bitmap(), size_t(count), {keptColour, uint8_t(count)});
  dest = result.Take();
  return count;
}

void RemapToColourTable(const TBitmap& source, TBitmap& dest, const TRGBQuadArray& colourTable, int count) {
  const TPixelFormat sf = source.PixelFormat();
  const TPixelFormat df = dest.PixelFormat();
  const bool pair = (sf == pf8bit && df == pf4bit) || (sf == pf24bit && (df == pf4bit || df == pf8bit));
  if (!pair) return;
  count = std::clamp(count, 0, int(colourTable.size()));
  TSimpleHash hash;
  for (int i = 0; i < count; ++i)
    hash.Insert(ColourKey(colourTable[i].Red, colourTable[i].Green, colourTable[i].Blue), i);
  const int limit = PaletteSizeOf(df);
  auto lookUp = [&](uint8_t red, uint8_t green, uint8_t blue) {
    const int32_t index = hash.GetIndex(ColourKey(red, green, blue));
    return index < limit ? index : -1;
  };
  const int w = std::min(source.Width(), dest.Width());
  const int h = std::min(source.Height(), dest.Height());
  if (sf == pf8bit) {
    std::array<int32_t, 256> indexOf;
    for (size_t i = 0; i < 256; ++i) {
      const TRGBQuad& q = source.Palette()[i];
      indexOf[i] = lookUp(q.Red, q.Green, q.Blue);
    }
    for (int y = 0; y < h; ++y) {
      const uint8_t* from = source.ScanLine(y);
      uint8_t* to = dest.ScanLine(y);
      for (int x = 0; x < w; ++x)
        if (indexOf[from[x]] >= 0) SetPixelIndex(to, x, df, indexOf[from[x]]);
    }
    return;
  }
  int32_t lastKey = -1;
  int32_t lastIndex = -1;
  for (int y = 0; y < h; ++y) {
    const uint8_t* p = source.ScanLine(y);
    uint8_t* to = dest.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) {
      const int32_t key = ColourKey(p[2], p[1], p[0]);
      if (key != lastKey) {
        lastKey = key;
        lastIndex = lookUp(p[2], p[1], p[0]);
      }
      if (lastIndex >= 0) SetPixelIndex(to, x, df, lastIndex);
    }
  }
}

void ConvertKeepPalette(const TBitmap& source, TBitmap& dest, TPixelFormat pixelFormat) {
  if (!IsIndexed(pixelFormat)) {
    TBitmap result(source);
    result.SetPixelFormat(pixelFormat);
    dest = std::move(result);
    return;
  }
  const int count = PaletteSizeOf(pixelFormat);
  TRGBQuadArray table;
  ReadColourTable(source, 0, PaletteSizeOf(source.PixelFormat()), table);
  dest = DrawnWithPalette(source, pixelFormat, std::span<const TRGBQuad>(table.data(), size_t(count)));
}

}  // namespace vl

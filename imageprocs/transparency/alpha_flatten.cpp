// Transparency turned into pixels (an alpha channel flattened onto a background) and palette
// transparency or one transparent colour turned into an alpha channel.
#include <array>
#include <utility>
#include <vector>

#include "imageprocs/transparency/alpha.h"
#include "imageprocs/merge.h"
#include "imageprocs/merge_placement.h"
#include "imageprocs/palettes.h"

namespace vl {

using namespace merge_detail;

namespace {

// The bitmap becomes 24 bits per pixel and the alpha object holds the channel alone.
void TakeChannel(TAlpha& alpha, TBitmap& bitmap, TBitmap&& channel) {
  bitmap.SetPixelFormat(pf24bit);
  // The channel is moved in only after Reset, so clearing the earlier transparency cannot drop it;
  // the type is set last, to ttAlpha.
  alpha.Reset();
  alpha.AlphaChannel() = std::move(channel);
  alpha.SetTransparencyType(ttAlpha);
}

}  // namespace

// The bitmap is left unchanged unless the transparency is ttAlpha, the bitmap is non-empty and the
// channel is 8-bit with the bitmap's exact size.
void CombineAlphaWithBackground(TBitmap& bitmap, const TAlpha& alpha, TColor background) {
  const TBitmap& channel = alpha.AlphaChannel();
  const TPixelFormat pf = bitmap.PixelFormat();
  if (alpha.TransparencyType() != ttAlpha || bitmap.Empty() || channel.PixelFormat() != pf8bit ||
      channel.Width() != bitmap.Width() || channel.Height() != bitmap.Height())
    return;
  const uint8_t bgRed = GetRValue(background), bgGreen = GetGValue(background), bgBlue = GetBValue(background);
  // The result depends only on the alpha and the channel value, so each channel's blend is
  // worked out once for all 256 x 256 pairs.
  const auto blendTable = [](uint8_t bg) {
    // The table is indexed as alpha * 256 + value. For example, alpha 128 and value 40 read entry
    // 32808.
    std::vector<uint8_t> table(256 * 256);
    for (int a = 0; a < 256; ++a) {
      // The weight runs from 0.0 at alpha 0 to 1.0 at alpha 255; alpha 51 gives 0.2.
      const float w = float(a / 255.0);
      for (int v = 0; v < 256; ++v) table[size_t(a) * 256 + size_t(v)] = AlphaBlend(w, uint8_t(v), bg);
    }
    return table;
  };

  if (pf == pf24bit) {
    const std::vector<uint8_t> blue = blendTable(bgBlue), green = blendTable(bgGreen), red = blendTable(bgRed);
    for (int y = 0; y < bitmap.Height(); ++y) {
      uint8_t* p = bitmap.ScanLine(y);
      const uint8_t* a = channel.ScanLine(y);
      for (int x = 0; x < bitmap.Width(); ++x, p += 3) {
        // Each pixel's bytes are blue, green, red in that order, so each byte reads the table
        // built from the matching background component.
        const size_t row = size_t(a[x]) * 256;
        p[0] = blue[row + p[0]];
        p[1] = green[row + p[1]];
        p[2] = red[row + p[2]];
      }
    }
  } else if (pf == pf8bit && IsGreyPalette(bitmap) && bgRed == bgGreen && bgGreen == bgBlue) {
    // The index is taken as the grey level.
    const std::vector<uint8_t> grey = blendTable(bgRed);
    // This branch runs only for a grey palette with a grey background. Any other 8-bit or
    // non-24-bit image falls through and stays untouched.
    for (int y = 0; y < bitmap.Height(); ++y) {
      uint8_t* p = bitmap.ScanLine(y);
      const uint8_t* a = channel.ScanLine(y);
      for (int x = 0; x < bitmap.Width(); ++x) p[x] = grey[size_t(a[x]) * 256 + p[x]];
    }
  }
}

void PaletteTransparencyToAlpha(TAlpha& alpha, TBitmap& bitmap) {
  const TTransparencyType kind = alpha.TransparencyType();
  if (kind != ttGIF && kind != ttPalette && kind != ttSingleGrey && kind != ttSingleRGB) return;
  // Every pixel starts at 255, so anything the branches below do not touch stays fully shown.
  TBitmap channel = GreyChannel(bitmap.Width(), bitmap.Height(), 255);
  const TPixelFormat pf = bitmap.PixelFormat();
  if (IsIndexed(pf)) {
    std::array<uint8_t, 256> value;
    // All 256 index values are filled, so no pixel index can fall outside the table. Indexes
    // beyond the array's size count as opaque.
    for (int i = 0; i < 256; ++i) value[i] = i < alpha.ArraySize() ? alpha.GetTransparentArrayEntry(i) : 255;
    for (int y = 0; y < bitmap.Height(); ++y) {
      const uint8_t* row = bitmap.ScanLine(y);
      uint8_t* a = channel.ScanLine(y);
      for (int x = 0; x < bitmap.Width(); ++x) a[x] = value[GetPixelIndex(row, x, pf)];
    }
  } else if (pf == pf24bit && alpha.HasSingleTransparency()) {
    for (int y = 0; y < bitmap.Height(); ++y) {
      const uint8_t* p = bitmap.ScanLine(y);
      uint8_t* a = channel.ScanLine(y);
      for (int x = 0; x < bitmap.Width(); ++x, p += 3)
        if (p[0] == alpha.Blue() && p[1] == alpha.Green() && p[2] == alpha.Red()) a[x] = 0;
    }
  }
  // This runs for every accepted type, even when no pixel turned clear, so the image always ends
  // at 24 bits with an alpha channel.
  TakeChannel(alpha, bitmap, std::move(channel));
}

void PaletteColourToAlpha(TAlpha& alpha, TBitmap& bitmap, TColor colour) {
  const TPixelFormat pf = bitmap.PixelFormat();
  // Non-indexed images return with their alpha and pixels unchanged.
  if (!IsIndexed(pf)) return;
  TBitmap channel = GreyChannel(bitmap.Width(), bitmap.Height(), 255);
  // The flags start false, so indexes past the palette's size stay opaque.
  std::array<bool, 256> clear{};
  const auto& palette = bitmap.Palette();
  // Every entry equal to the colour is flagged, so duplicate entries all become clear.
  for (size_t i = 0; i < palette.size(); ++i) clear[i] = QuadToColor(palette[i]) == colour;
  for (int y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* row = bitmap.ScanLine(y);
    uint8_t* a = channel.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x)
      if (clear[GetPixelIndex(row, x, pf)]) a[x] = 0;
  }
  TakeChannel(alpha, bitmap, std::move(channel));
}

}  // namespace vl

// The merges onto indexed destinations (each merged pixel takes the nearest palette colour) and
// the pixel helpers they are described by.
#include <array>
#include <optional>

#include "imageprocs/merge.h"
#include "imageprocs/merge_placement.h"
#include "imageprocs/messages.h"
#include "platform/core/exceptions.h"
#include "platform/graphics/palette.h"

namespace vl {

using namespace merge_detail;

// Resets index before any check, so a pixel outside the bitmap (result 2) or of an unread format
// (result 1) reports index 0, while red, green and blue are not written on those paths.
int GetPixelColour(uint8_t& red, uint8_t& green, uint8_t& blue, uint8_t& index, int x, int y, const TBitmap& bitmap,
                   const TLogPalette& palette) {
  index = 0;
  if (x < 0 || y < 0 || x >= bitmap.Width() || y >= bitmap.Height()) return 2;
  const TPixelFormat pf = bitmap.PixelFormat();
  const uint8_t* row = bitmap.ScanLine(y);
  if (pf == pf24bit || pf == pf32bit) {
    // A 32-bit pixel is read as its first three bytes, with the fourth ignored. For example, x = 5
    // starts at byte 20 of a 32-bit row and at byte 15 of a 24-bit row.
    const uint8_t* p = row + size_t(x) * (pf == pf24bit ? 3 : 4);
    blue = p[0];
    green = p[1];
    red = p[2];
    return 0;
  }
  if (!IsIndexed(pf)) return 1;
  index = uint8_t(GetPixelIndex(row, x, pf));
  const TPaletteEntry& e = palette.Entries[index];
  red = e.Red;
  green = e.Green;
  blue = e.Blue;
  return 0;
}

void SetPixelIndex(uint8_t index, int x, int y, TBitmap& bitmap) {
  const TPixelFormat pf = bitmap.PixelFormat();
  // Out-of-range coordinates and non-indexed formats return without writing, so callers need no
  // bounds check of their own.
  if (!IsIndexed(pf) || x < 0 || y < 0 || x >= bitmap.Width() || y >= bitmap.Height()) return;
  // A 1-bit pixel is set by any index but 0; a 4-bit one keeps the index's low nibble.
  SetPixelIndex(bitmap.ScanLine(y), x, pf, pf == pf1bit ? int(index != 0) : int(index));
}

void GetWatermarkPixel(uint8_t& red, uint8_t& green, uint8_t& blue, bool& covered, uint8_t& index, TWMStyle style,
                       const TBitmap& watermark, const TBitmap& dest, int x, int y, int offsetX, int offsetY,
                       const TLogPalette& palette) {
  // Sizes are 64-bit so x - offsetX and the wrap product (y / sh) * dest width cannot overflow
  // int.
  const int64_t sw = watermark.Width(), sh = watermark.Height();
  int64_t wx = 0, wy = 0;
  covered = false;
  index = 0;
  switch (style) {
    case wmCentre:
      // The caller's offsets are replaced, and division rounds toward zero: a destination width of
      // 10 and a watermark width of 15 give (10 - 15) / 2 = -2.
      offsetX = (dest.Width() - watermark.Width()) / 2;
      offsetY = (dest.Height() - watermark.Height()) / 2;
      [[fallthrough]];
    case wmSingle:
      wx = int64_t(x) - offsetX;
      wy = int64_t(y) - offsetY;
      if (wx < 0 || wx >= sw || wy < 0 || wy >= sh) return;
      break;
    case wmTile:
    case wmWrap:
      // The empty-size test keeps the modulo below from dividing by zero, and negative coordinates
      // are never covered in the tiling styles.
      if (sw == 0 || sh == 0 || x < 0 || y < 0) return;
      // Example: with a destination width of 100, sw = 30, sh = 20 and y = 45, the row is in band
      // 2, so x = 7 maps to (7 + 200) mod 30 = 27 and wy = 5.
      wx = (x + (style == wmWrap ? (y / sh) * dest.Width() : 0)) % sw;
      wy = y % sh;
      break;
    default:
      return;
  }
  // covered is true only when the read succeeds; a watermark format that is neither true-colour
  // nor indexed gives result 1 and leaves the pixel uncovered.
  covered = GetPixelColour(red, green, blue, index, int(wx), int(wy), watermark, palette) == 0;
}

int WatermarkPalette(TBitmap& dest, const TBitmap& source, bool useTransparent, TColor transparentColour,
                     double transparency, TWMStyle style, int x, int y, TReservedEntry reserved) {
  const TPixelFormat dpf = dest.PixelFormat();
  // Only the destination format is checked; SourcePixels reads any source.
  if (dpf != pf24bit && !IsIndexed(dpf)) return kMergeBadDest;
  const SourcePixels pixels(source);
  const TransparentTest transparent(useTransparent, transparentColour);
  const double t = TransparencyFraction(transparency);
  const std::vector<TRGBQuad>& destPalette = dest.Palette();
  std::optional<TColourMatcher> nearest;
  // The matcher is built only for indexed destinations, and only the indexed branch below
  // dereferences it.
  if (IsIndexed(dpf)) nearest.emplace(destPalette, reserved);
  const int sourceWidth = source.Width();
  WalkPlacement(dest.Width(), dest.Height(), sourceWidth, source.Height(), style, x, y, [&](const RowRun& run) {
    uint8_t* d = dest.ScanLine(run.destY);
    const uint8_t* s = source.ScanLine(run.sourceY);
    int sx = run.sourceX0;
    for (int dx = run.destX0; dx < run.destX1; ++dx) {
      uint8_t r, g, b, index;
      pixels.Read(s, sx, r, g, b, index);
      // The column advances before the transparency test, so a skipped pixel still moves the
      // source on, and tiles wrap back to column 0.
      if (++sx == sourceWidth) sx = 0;
      if (transparent.Skip(r, g, b)) continue;
      if (dpf == pf24bit) {
        uint8_t* p = d + size_t(dx) * 3;
        p[0] = PlainBlend(t, b, p[0]);
        p[1] = PlainBlend(t, g, p[1]);
        p[2] = PlainBlend(t, r, p[2]);
      } else {
        // The blend uses the colour of the pixel's current palette entry as the destination side,
        // and then replaces the pixel with the nearest entry to the result.
        const TRGBQuad& q = destPalette[GetPixelIndex(d, dx, dpf)];
        const uint8_t nr = PlainBlend(t, r, q.Red), ng = PlainBlend(t, g, q.Green), nb = PlainBlend(t, b, q.Blue);
        vl::SetPixelIndex(d, dx, dpf, nearest->Nearest(nr, ng, nb));
      }
    }
  });
  return kMergeDone;
}

int WatermarkAlphaOnPalette(TBitmap& dest, const TBitmap& source, bool useTransparent, TColor transparentColour,
                            double transparency, TWMStyle style, int x, int y, const TAlpha& alpha,
                            TReservedEntry reserved) {
  const TPixelFormat dpf = dest.PixelFormat(), spf = source.PixelFormat();
  const bool byChannel = alpha.TransparencyType() == ttAlpha;
  // Source checks run before the destination check, so a bad source returns 2 even when the
  // destination is not indexed.
  if (byChannel ? (spf != pf8bit && spf != pf24bit) || !ChannelFits(alpha, source)
                : alpha.TransparencyType() != ttPalette || !IsIndexed(spf))
    return kMergeBadSource;
  if (!IsIndexed(dpf)) return kMergeBadDest;
  // Both tables have 256 entries: one is indexed by alpha byte and the other by palette index, so
  // the lookup below works the same for either kind.
  const std::array<float, 256> weight =
      byChannel ? AlphaWeights(transparency) : PaletteAlphaWeights(alpha, transparency);
  const TBitmap& channel = alpha.AlphaChannel();
  const SourcePixels pixels(source);
  const TransparentTest transparent(useTransparent, transparentColour);
  const std::vector<TRGBQuad>& destPalette = dest.Palette();
  TColourMatcher nearest(destPalette, reserved);
  const int sourceWidth = source.Width();
  WalkPlacement(dest.Width(), dest.Height(), sourceWidth, source.Height(), style, x, y, [&](const RowRun& run) {
    uint8_t* d = dest.ScanLine(run.destY);
    const uint8_t* s = source.ScanLine(run.sourceY);
    const uint8_t* a = byChannel ? channel.ScanLine(run.sourceY) : nullptr;
    int sx = run.sourceX0;
    for (int dx = run.destX0; dx < run.destX1; ++dx) {
      uint8_t r, g, b, index;
      pixels.Read(s, sx, r, g, b, index);
      // The weight is read before sx advances, so it belongs to the pixel just read.
      const float w = weight[a ? a[sx] : index];
      if (++sx == sourceWidth) sx = 0;
      // Where nothing of the source shows the pixel keeps its own entry.
      if (w == 0 || transparent.Skip(r, g, b)) continue;
      const TRGBQuad& q = destPalette[GetPixelIndex(d, dx, dpf)];
      vl::SetPixelIndex(d, dx, dpf,
                        nearest.Nearest(AlphaBlend(w, r, q.Red), AlphaBlend(w, g, q.Green), AlphaBlend(w, b, q.Blue)));
    }
  });
  return kMergeDone;
}

void WatermarkGIF(TBitmap& dest, const TBitmap& source, bool useTransparent, TColor /*transparentColour*/,
                  uint8_t transparentIndex, int x, int y) {
  const TPixelFormat dpf = dest.PixelFormat(), spf = source.PixelFormat();
  // The check throws before any pixel is written.
  enforce<EInvalidGraphic>(IsIndexed(dpf) && IsIndexed(spf), msg::kInvalidColourDepthWatermarkGIF);
  const std::vector<TRGBQuad>& sourcePalette = source.Palette();
  TColourMatcher nearest(dest.Palette());
  const int sourceWidth = source.Width();
  // The placement is always wmSingle, so sx never passes the source's last column and is
  // incremented without wrapping.
  WalkPlacement(dest.Width(), dest.Height(), sourceWidth, source.Height(), wmSingle, x, y, [&](const RowRun& run) {
    uint8_t* d = dest.ScanLine(run.destY);
    const uint8_t* s = source.ScanLine(run.sourceY);
    for (int dx = run.destX0, sx = run.sourceX0; dx < run.destX1; ++dx, ++sx) {
      const int index = GetPixelIndex(s, sx, spf);
      // For an indexed source, this compares palette indices, not colours.
      if (useTransparent && index == transparentIndex) continue;
      const TRGBQuad& q = sourcePalette[index];
      vl::SetPixelIndex(d, dx, dpf, nearest.Nearest(q.Red, q.Green, q.Blue));
    }
  });
}

}  // namespace vl

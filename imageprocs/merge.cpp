// The merges onto 24-bit destinations: with an alpha channel, with palette transparency, and
// plain blending.
#include <array>

#include "imageprocs/merge.h"
#include "imageprocs/merge_placement.h"

namespace vl {

using namespace merge_detail;

namespace {

// Walks the placement over a 24-bit destination and calls
// pixel(destPixel, sourceRow, sourceX, sourceY, destX, destY) for each covered pixel. A visited
// row of a destination that is not 24-bit is left alone and makes the result 1.
template <class Pixel>
int MergeRows24(TBitmap& dest, const TBitmap& source, TWMStyle style, int x, int y, Pixel pixel) {
  int result = kMergeDone;
  const int sourceWidth = source.Width();
  WalkPlacement(dest.Width(), dest.Height(), sourceWidth, source.Height(), style, x, y, [&](const RowRun& run) {
    if (dest.PixelFormat() != pf24bit) {
      result = kMergeBadDest;
      return;
    }
    uint8_t* d = dest.ScanLine(run.destY) + size_t(run.destX0) * 3;
    const uint8_t* s = source.ScanLine(run.sourceY);
    int sx = run.sourceX0;
    for (int dx = run.destX0; dx < run.destX1; ++dx, d += 3) {
      pixel(d, s, sx, run.sourceY, dx, run.destY);
      if (++sx == sourceWidth) sx = 0;
    }
  });
  return result;
}

void BlendPixel(uint8_t* d, float w, uint8_t r, uint8_t g, uint8_t b) {
  d[0] = AlphaBlend(w, b, d[0]);
  d[1] = AlphaBlend(w, g, d[1]);
  d[2] = AlphaBlend(w, r, d[2]);
}

// A source of 8 or 24 bits per pixel with an alpha channel onto a 24-bit destination. With a
// kept destination channel (keptDestAlpha), the two alphas combine; see WatermarkAlphaOnAlpha.
int MergeWithAlpha(TBitmap& dest, const TBitmap& source, bool useTransparent, TColor transparentColour,
                   double transparency, TWMStyle style, int x, int y, const TAlpha& sourceAlpha,
                   TAlpha* keptDestAlpha) {
  const TPixelFormat spf = source.PixelFormat();
  if ((spf != pf8bit && spf != pf24bit) || !ChannelFits(sourceAlpha, source) ||
      (keptDestAlpha && !ChannelFits(*keptDestAlpha, dest)))
    return kMergeBadSource;
  const SourcePixels pixels(source);
  const TransparentTest transparent(useTransparent, transparentColour);
  const std::array<float, 256> weight = AlphaWeights(transparency);
  const TBitmap& sourceChannel = sourceAlpha.AlphaChannel();
  const uint8_t* sourceBits = sourceChannel.Bits();
  const size_t sourceStride = sourceChannel.Stride();
  uint8_t* destBits = keptDestAlpha ? keptDestAlpha->AlphaChannel().Bits() : nullptr;
  const size_t destStride = keptDestAlpha ? keptDestAlpha->AlphaChannel().Stride() : 0;
  return MergeRows24(dest, source, style, x, y, [&](uint8_t* d, const uint8_t* s, int sx, int sy, int dx, int dy) {
    uint8_t r, g, b, index;
    pixels.Read(s, sx, r, g, b, index);
    if (transparent.Skip(r, g, b)) return;
    const uint8_t as = sourceBits[size_t(sy) * sourceStride + size_t(sx)];
    if (!destBits) {
      BlendPixel(d, weight[as], r, g, b);
      return;
    }
    uint8_t& ad = destBits[size_t(dy) * destStride + size_t(dx)];
    if (as == 0) return;
    if (ad == 0) {
      // Nothing shows there yet: the source pixel is taken as it is, with its own alpha.
      d[0] = b;
      d[1] = g;
      d[2] = r;
      ad = as;
    } else {
      BlendPixel(d, weight[as], r, g, b);
      if (as == 255) ad = 255;
    }
  });
}

}  // namespace

TMergeReach MergeReach(int destWidth, int destHeight, int sourceWidth, int sourceHeight, TWMStyle style, int x,
                       int y) {
  // The rows and columns the placement walk visits.
  TMergeReach reach;
  bool first = true;
  WalkPlacement(destWidth, destHeight, sourceWidth, sourceHeight, style, x, y, [&](const RowRun& run) {
    if (first) {
      reach.cover = Rect(run.destX0, run.destY, run.destX1, run.destY);
      reach.source = Rect(run.sourceX0, run.sourceY, run.sourceX0 + (run.destX1 - run.destX0), run.sourceY);
      first = false;
    }
    reach.cover.Bottom = run.destY + 1;
    reach.source.Bottom = run.sourceY + 1;
  });
  if (reach.cover.IsEmpty()) return {};
  // Tiles read every pixel of the source, again and again.
  if (style == wmTile || style == wmWrap) reach.source = Rect(0, 0, sourceWidth, sourceHeight);
  return reach;
}

int WatermarkAlpha(TBitmap& dest, const TBitmap& source, bool useTransparent, TColor transparentColour,
                   double transparency, TWMStyle style, int x, int y, const TAlpha& alpha) {
  return MergeWithAlpha(dest, source, useTransparent, transparentColour, transparency, style, x, y, alpha, nullptr);
}

int WatermarkPaletteAlpha(TBitmap& dest, const TBitmap& source, bool useTransparent, TColor transparentColour,
                          double transparency, TWMStyle style, int x, int y, const TAlpha& alpha) {
  if (alpha.TransparencyType() != ttPalette || !IsIndexed(source.PixelFormat())) return kMergeBadSource;
  const SourcePixels pixels(source);
  const TransparentTest transparent(useTransparent, transparentColour);
  const std::array<float, 256> weight = PaletteAlphaWeights(alpha, transparency);
  return MergeRows24(dest, source, style, x, y, [&](uint8_t* d, const uint8_t* s, int sx, int, int, int) {
    uint8_t r, g, b, index;
    pixels.Read(s, sx, r, g, b, index);
    if (transparent.Skip(r, g, b)) return;
    BlendPixel(d, weight[index], r, g, b);
  });
}

int WatermarkBitmap(TBitmap& dest, const TBitmap& source, bool useTransparent, TColor transparentColour,
                    double transparency, TWMStyle style, int x, int y) {
  const SourcePixels pixels(source);
  const TransparentTest transparent(useTransparent, transparentColour);
  const double t = TransparencyFraction(transparency);
  return MergeRows24(dest, source, style, x, y, [&](uint8_t* d, const uint8_t* s, int sx, int, int, int) {
    uint8_t r, g, b, index;
    pixels.Read(s, sx, r, g, b, index);
    if (transparent.Skip(r, g, b)) return;
    d[0] = PlainBlend(t, b, d[0]);
    d[1] = PlainBlend(t, g, d[1]);
    d[2] = PlainBlend(t, r, d[2]);
  });
}

int WatermarkAlphaOnAlpha(TBitmap& dest, const TBitmap& source, bool useTransparent, TColor transparentColour,
                          double transparency, TWMStyle style, int x, int y, const TAlpha& sourceAlpha,
                          TAlpha& destAlpha, bool keepAlpha) {
  const bool kept = keepAlpha && destAlpha.TransparencyType() == ttAlpha;
  return MergeWithAlpha(dest, source, useTransparent, transparentColour, transparency, style, x, y, sourceAlpha,
                        kept ? &destAlpha : nullptr);
}

}  // namespace vl

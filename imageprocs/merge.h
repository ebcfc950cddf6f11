// Merging one image (the source, or watermark) onto another (the destination), and turning
// transparency information into pixels or into an alpha channel.
//
// Placement (TWMStyle), with SW x SH the source's size and DW x DH the destination's:
//   wmCentre  the source centred: X = (DW - SW) div 2, Y = (DH - SH) div 2 (toward zero), then
//             as wmSingle; the caller's X and Y are not used;
//   wmSingle  the source's top-left pixel on destination pixel (X, Y), which may be negative;
//             clipped to the destination;
//   wmTile    every destination pixel (x, y) shows source pixel (x mod SW, y mod SH);
//   wmWrap    as wmTile, but each band of SH rows carries on the run of tiles where the band
//             above ended: pixel x of band b shows source column (x + b DW) mod SW.
// A source of zero width or height covers nothing in any style.
//
// Transparency is a percentage T: 0 shows the source fully, 100 leaves the destination as it
// was; below 0 counts as 0, above 100 as 100, and a value that is no number as 100 (nothing
// changes). The merges work with the fraction t = T / 100.
// With useTransparent, source pixels of exactly the transparent colour (for an indexed source,
// the colour its palette gives the index) leave the destination pixel, and its alpha, alone.
//
// Result codes: 0 done; 1 the destination's pixel format is not supported; 2 the transparency
// kind, the source's pixel format or an alpha channel's size does not fit the routine.
#pragma once

#include <cstdint>

#include "imageprocs/transparency/alpha.h"
#include "imageprocs/palettes.h"
#include "platform/core/types.h"
#include "platform/graphics/bitmap.h"

namespace vl {

enum TWMStyle : uint8_t { wmCentre = 0, wmSingle = 1, wmTile = 2, wmWrap = 3 };

inline constexpr int kMergeDone = 0;
inline constexpr int kMergeBadDest = 1;
inline constexpr int kMergeBadSource = 2;

// What a merge in the style reaches: the destination pixels it can change (cover: the rectangle
// the placed source covers, clipped to the destination) and the source pixels it reads there
// (source, in the source's own coordinates); the whole destination and the whole source for the
// tiling styles. Both empty for an empty source or one placed off the destination. A merge of
// only that part of a source placed once (wmSingle, wmCentre) places it by wmSingle at the
// cover's top-left corner.
struct TMergeReach {
  TRect cover;
  TRect source;
};
TMergeReach MergeReach(int destWidth, int destHeight, int sourceWidth, int sourceHeight, TWMStyle style, int x, int y);

// Flattens an alpha channel (kind ttAlpha, of the bitmap's size) onto the background colour:
// each channel becomes a pixel + (1 - a) background with a = alpha / 255, in single precision,
// rounded (halves to even). Works on 24-bit bitmaps, and on 8-bit grey ones when the background
// is grey; anything else is left alone. The alpha object is not changed.
void CombineAlphaWithBackground(TBitmap& bitmap, const TAlpha& alpha, TColor background);

// A source of 8 or 24 bits per pixel with an alpha channel (ttAlpha, the source's size) onto a
// 24-bit destination: each channel becomes w source + (1 - w) destination, rounded (halves to
// even), with w = (alpha / 255) (1 - T / 100), all in single precision.
int WatermarkAlpha(TBitmap& dest, const TBitmap& source, bool useTransparent, TColor transparentColour,
                   double transparency, TWMStyle style, int x, int y, const TAlpha& alpha);

// A source of 1, 4 or 8 bits per pixel with palette transparency (ttPalette) onto a 24-bit
// destination: the alpha of a pixel is TransparentArray[index] when index <= ArraySize, else
// opaque; blended as WatermarkAlpha.
int WatermarkPaletteAlpha(TBitmap& dest, const TBitmap& source, bool useTransparent, TColor transparentColour,
                          double transparency, TWMStyle style, int x, int y, const TAlpha& alpha);

// A source of any format onto a 24-bit destination: each channel becomes
// trunc(t destination + (1 - t) source + 0.5) with t = T / 100, in double precision. A 32-bit
// source is read as its blue, green and red bytes.
int WatermarkBitmap(TBitmap& dest, const TBitmap& source, bool useTransparent, TColor transparentColour,
                    double transparency, TWMStyle style, int x, int y);

// A source of any format onto a destination of 1, 4, 8 or 24 bits per pixel, blended as
// WatermarkBitmap; on an indexed destination each blended pixel takes the nearest entry of the
// destination's palette (least squared distance, first of equally near entries). `reserved`: an
// entry of the destination that only its colour takes (the one that stands for its transparency,
// see NearestColourIndexReserving), any other colour the nearest of the other entries.
int WatermarkPalette(TBitmap& dest, const TBitmap& source, bool useTransparent, TColor transparentColour,
                     double transparency, TWMStyle style, int x, int y, TReservedEntry reserved = {});

// A source with an alpha channel (ttAlpha: 8 or 24 bits per pixel, the channel of the source's
// size) or with palette transparency (ttPalette: 1, 4 or 8 bits) onto a destination of 1, 4 or 8
// bits per pixel: each covered pixel is blended as WatermarkAlpha and WatermarkPaletteAlpha
// blend at 24 bits, with the colour of the destination's palette entry, and takes the nearest
// entry (as WatermarkPalette); a pixel of weight 0 (alpha 0, or transparency 100) keeps its
// index. Result 2 for another kind or source format, 1 for a destination that is not indexed.
// `reserved` as for WatermarkPalette.
int WatermarkAlphaOnPalette(TBitmap& dest, const TBitmap& source, bool useTransparent, TColor transparentColour,
                            double transparency, TWMStyle style, int x, int y, const TAlpha& alpha,
                            TReservedEntry reserved = {});

// One indexed image onto another without blending, for composing animation frames: the source's
// top-left pixel at (x, y); with useTransparent, source pixels of the transparent index are
// passed over; every other covered pixel takes the destination palette entry nearest to its
// colour. transparentColour plays no part. Raises EInvalidGraphic
// (msg::kInvalidColourDepthWatermarkGIF) before anything changes when either bitmap is not 1, 4
// or 8 bits per pixel.
void WatermarkGIF(TBitmap& dest, const TBitmap& source, bool useTransparent, TColor transparentColour,
                  uint8_t transparentIndex, int x, int y);

// As WatermarkAlpha, except when keepAlpha is set and the destination has an alpha channel of
// its own (destAlpha of kind ttAlpha, the destination's size): then each covered pixel with
// source alpha As over destination alpha Ad becomes
//   As = 0:              unchanged;
//   Ad = 0, As > 0:      the source colour, copied, and alpha As;
//   Ad > 0, As = 255:    blended with w = 1 - t, and alpha 255;
//   Ad > 0, As < 255:    blended with w = (As / 255)(1 - t), alpha unchanged.
int WatermarkAlphaOnAlpha(TBitmap& dest, const TBitmap& source, bool useTransparent, TColor transparentColour,
                          double transparency, TWMStyle style, int x, int y, const TAlpha& sourceAlpha,
                          TAlpha& destAlpha, bool keepAlpha);

// Turns palette transparency (ttGIF, ttPalette) or a single transparent colour (ttSingleGrey,
// ttSingleRGB) into an alpha channel: indexed pixels take TransparentArray[index] when index <
// ArraySize; 24-bit pixels of the single colour (HasSingleTransparency) take 0; every other
// pixel 255. The bitmap becomes 24 bits per pixel and the alpha object is reset to the new
// channel with kind ttAlpha. Other kinds change nothing.
void PaletteTransparencyToAlpha(TAlpha& alpha, TBitmap& bitmap);

// Makes every pixel of an indexed bitmap whose palette colour equals the colour transparent,
// the others opaque; the bitmap becomes 24 bits per pixel and the alpha object holds the new
// channel with kind ttAlpha. Bitmaps that are not indexed change nothing.
void PaletteColourToAlpha(TAlpha& alpha, TBitmap& bitmap, TColor colour);

// The colour of pixel (x, y): red, green and blue of a 24-bit (or 32-bit) pixel with index 0,
// or the index of an indexed pixel and its colour in the palette. Returns 0, 2 outside the
// bitmap, 1 for another pixel format.
int GetPixelColour(uint8_t& red, uint8_t& green, uint8_t& blue, uint8_t& index, int x, int y, const TBitmap& bitmap,
                   const TLogPalette& palette);

// Stores an index at (x, y) of a 1, 4 or 8-bit bitmap; nothing for other formats or outside it.
void SetPixelIndex(uint8_t index, int x, int y, TBitmap& bitmap);

// The watermark pixel that covers destination pixel (x, y) in the style, the watermark placed
// at (offsetX, offsetY) for wmSingle, and its colour (GetPixelColour with the watermark's
// palette). covered is false when no watermark pixel covers it or its colour cannot be read.
void GetWatermarkPixel(uint8_t& red, uint8_t& green, uint8_t& blue, bool& covered, uint8_t& index, TWMStyle style,
                       const TBitmap& watermark, const TBitmap& dest, int x, int y, int offsetX, int offsetY,
                       const TLogPalette& palette);

}  // namespace vl

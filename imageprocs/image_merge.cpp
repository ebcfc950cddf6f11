// Merges of another image onto the image, and of the image onto another: which blend runs
// follows from the transparency each brings, and the result's transparency from the rules of
// each direction.
#include <optional>
#include <utility>

#include "imageprocs/image.h"

namespace vl {

void TImage::MergeForeground(TMergeImage fore, const TMergePlacing& placing) {
  if (!placing.keepAlpha) Flatten(placing.background);
  // The foreground's own transparent colour wins over the image's. Its transparent pixels are
  // those the one answer names for it: on a palette, the marked index or the first entry of the
  // colour, which takes a colour of its own so that another entry of that colour shows.
  const bool useTransparent = fore.transparent || transparent_;
  TColor transparentColour = fore.transparent ? fore.transparentColour : colour_;
  const TTransparentPixels foreAnswer =
      TransparentPixelsOf(fore.bitmap, fore.alpha, useTransparent, transparentColour, nullptr);
  if (const auto own = GiveAnsweredIndexItsOwnColour(foreAnswer, fore.bitmap)) transparentColour = *own;
  const int x = placing.x, y = placing.y;
  const double percent = placing.transPercent;
  const TWMStyle tile = placing.tile;
  const TTransparencyType kind = fore.alpha.TransparencyType();
  if (pixels_.PixelFormat() == pf24bit && kind == ttAlpha) {
    // Blends by the foreground's channel; with KeepAlpha the image's own channel takes part and
    // stays.
    ++edits_;
    WatermarkAlphaOnAlpha(pixels_, fore.bitmap, useTransparent, transparentColour, percent, tile, x, y, fore.alpha,
                          alpha_, placing.keepAlpha);
    return;
  }
  Flatten(placing.background);
  // The image keeps its transparent colour or marks, as it keeps its depth: no colour merged but
  // the one it names lands on the entry that stands for it.
  const TReservedEntry reserved = TransparentEntry();
  const TRect cover =
      MergeReach(pixels_.Width(), pixels_.Height(), fore.bitmap.Width(), fore.bitmap.Height(), tile, x, y).cover;
  Transparency().MergingOnto(cover, [&] {
    const bool indexed = pixels_.PixelFormat() != pf24bit;
    if (indexed && (kind == ttAlpha || kind == ttPalette))
      // As at 24 bits, the foreground shows by its alpha: where it is clear the image stays.
      WatermarkAlphaOnPalette(pixels_, fore.bitmap, useTransparent, transparentColour, percent, tile, x, y,
                              fore.alpha, reserved);
    else if (indexed)
      WatermarkPalette(pixels_, fore.bitmap, useTransparent, transparentColour, percent, tile, x, y, reserved);
    else if (kind == ttPalette)
      WatermarkPaletteAlpha(pixels_, fore.bitmap, useTransparent, transparentColour, percent, tile, x, y,
                            fore.alpha);
    else
      WatermarkBitmap(pixels_, fore.bitmap, useTransparent, transparentColour, percent, tile, x, y);
  });
}

void TImage::MergeOntoBackground(TMergeImage back, const TMergePlacing& placing) {
  const int x = placing.x, y = placing.y;
  const double percent = placing.transPercent;
  const TWMStyle tile = placing.tile;
  TBitmap& target = back.bitmap;
  // A 32-bit background would take no merge and end as 24 bits without the image on it.
  if (target.PixelFormat() == pf32bit) target.SetPixelFormat(pf24bit);
  const bool target24 = target.PixelFormat() == pf24bit;
  const bool ownPalette = PaletteAlphaApplies();
  const bool ownChannel = !ownPalette && alpha_.TransparencyType() == ttAlpha;
  const bool backHasChannel = back.alpha.TransparencyType() == ttAlpha;
  const bool keepBoth = placing.keepAlpha && target24 && ownChannel;
  if (backHasChannel && !keepBoth) vl::CombineAlphaWithBackground(target, back.alpha, back.background);

  // The image's own transparent pixels, where marks tell them, by a colour of their own in a copy
  // of the part the merge reads, placed where that part goes.
  TColor transparentColour;
  const TMergeReach reach =
      MergeReach(target.Width(), target.Height(), pixels_.Width(), pixels_.Height(), tile, x, y);
  const std::optional<TBitmap> copy = TImageTransparency{pixels_, alpha_, transparent_, colour_}.ApartForMerge(
      reach.source, TransparentPixels(), transparentColour);
  const TBitmap& image = copy ? *copy : pixels_;
  // The image's own marks leave their pixels out whatever the setting says.
  const bool leaveOut = transparent_ || copy.has_value();
  const bool part = copy && tile != wmTile && tile != wmWrap;
  const TWMStyle style = part ? wmSingle : tile;
  const int px = part ? reach.cover.Left : x, py = part ? reach.cover.Top : y;
  // Palette alpha blends by the image's palette array.
  std::optional<TAlpha> withArray;
  if (ownPalette) withArray.emplace(AlphaWithPaletteArray());
  const TAlpha& own = withArray ? *withArray : alpha_;
  // The background's entry that stands for its transparent colour, which the result keeps, takes
  // no colour merged but its own.
  const TReservedEntry reserved = TransparentEntryOf(back.alpha, target, back.transparent, back.transparentColour);
  if (!target24 && (ownChannel || ownPalette)) {
    // As onto a 24-bit background, the image shows by its alpha: where it is clear the
    // background stays.
    WatermarkAlphaOnPalette(target, image, leaveOut, transparentColour, percent, style, px, py, own, reserved);
  } else if (!target24) {
    WatermarkPalette(target, image, leaveOut, transparentColour, percent, style, px, py, reserved);
  } else if (ownPalette) {
    WatermarkPaletteAlpha(target, image, leaveOut, transparentColour, percent, style, px, py, own);
  } else if (ownChannel) {
    // A background without a channel of its own (any bitmap given by handle) makes this the
    // plain alpha merge.
    WatermarkAlphaOnAlpha(target, image, leaveOut, transparentColour, percent, style, px, py, own, back.alpha,
                          placing.keepAlpha);
  } else {
    WatermarkBitmap(target, image, leaveOut, transparentColour, percent, style, px, py);
  }

  ++edits_;
  pixels_ = std::move(target);
  // The image's own palette alpha, if its file brought it, went into the merge with the image.
  if (palette_ == TPaletteOrigin::File) palette_ = TPaletteOrigin::Off;
  // A background given by handle brings no transparency, so the image ends without any.
  if (!backHasChannel || keepBoth)
    alpha_.Assign(back.alpha);
  else
    alpha_.Reset();
  // The background's palette alpha is the image's palette transparency now, as a file read
  // would bring it.
  if (alpha_.TransparencyType() == ttPalette) TakePaletteAlpha(back.alpha);
  // Its transparent colour too is the background's: the image's own no longer names its pixels
  // (a pixel of the image that showed that colour stays shown).
  transparent_ = back.transparent;
  if (back.transparent) colour_ = back.transparentColour;
  // The background's own transparent colour or alpha channel takes the place of the palette
  // transparency, as a file read's does: also a channel flattened above, whose image the result
  // is (a later palette would otherwise make pixels of the ground clear that it showed).
  if (back.transparent || backHasChannel) palette_ = TPaletteOrigin::Off;
}

}  // namespace vl

// An image's transparency turned into an alpha channel: the image leaves its palette, and the
// pixels its transparency named become clear in a channel of their own.
#include <utility>

#include "imageprocs/transparency/kept_transparency.h"
#include "imageprocs/merge.h"

namespace vl {

void PaletteArrayToAlpha(TAlpha& alpha, TBitmap& image, const TTransparentArray& paletteAlpha) {
  const TPixelFormat pf = image.PixelFormat();
  alpha.SetArraySize(pf == pf1bit ? 2 : pf == pf4bit ? 16 : 256);
  alpha.SetTransparentArray(paletteAlpha);
  // The record as the routine takes palette alpha; the image's own never says so.
  alpha.SetTransparencyType(ttPalette);
  PaletteTransparencyToAlpha(alpha, image);
}

void TImageTransparency::ToAlphaChannel(const TTransparentArray* paletteAlpha) {
  if (paletteAlpha) {
    PaletteArrayToAlpha(alpha, image, *paletteAlpha);
  } else if (transparent) {
    // Where marks tell the transparent pixels, they decide, not every pixel of the colour: the
    // pixels of the marked index, or those its key channel marks once the image has left its
    // palette.
    const TBitmap* key = alpha.Marked() ? KeyChannelOf(alpha, image) : nullptr;
    const bool byIndex = !key && MarkedIndex(alpha, image) >= 0;
    if (key || byIndex) {
      TBitmap channel = key ? *key : IndexChannel(image, alpha.TransparentIndex());
      image.SetPixelFormat(pf24bit);
      alpha.Reset();
      alpha.AlphaChannel() = std::move(channel);
      alpha.SetTransparencyType(ttAlpha);
    } else {
      PaletteColourToAlpha(alpha, image, colour);
    }
  }
}

}  // namespace vl

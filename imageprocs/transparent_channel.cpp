// An image's transparency turned into an alpha channel: the image leaves its palette, and the
// pixels its transparency named become clear in a channel of their own.
#include <utility>

#include "imageprocs/kept_transparency.h"
#include "imageprocs/merge.h"

namespace vl {

void PaletteArrayToAlpha(TAlpha& alpha, TBitmap& image, const TTransparentArray& scriptArray) {
  const TPixelFormat pf = image.PixelFormat();
  alpha.SetArraySize(pf == pf1bit ? 2 : pf == pf4bit ? 16 : 256);
  alpha.SetTransparentArray(scriptArray);
  PaletteTransparencyToAlpha(alpha, image);
}

void TImageTransparency::ToAlphaChannel(bool scriptPalette, const TTransparentArray& scriptArray) {
  if (scriptPalette) {
    PaletteArrayToAlpha(alpha, image, scriptArray);
  } else if (transparent) {
    // Where the transparency is the index the image was read with, that index decides, not
    // every pixel of its colour; once the image has left its palette its key channel does.
    const TBitmap* key = KeyChannelOf(alpha, image);
    const bool byIndex = !key && DecidingIndex() >= 0;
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

#include "imageprocs/kept_transparency.h"

#include <utility>

#include "imageprocs/colour_depth.h"
#include "imageprocs/merge.h"
#include "imageprocs/transparent_keys.h"

namespace vl {

int DecidingIndex(const TAlpha& alpha, const TBitmap& image, bool transparent, TColor colour) {
  if (!transparent || alpha.TransparencyType() != ttGIF || !alpha.IndexDecides() || HoldsIndexChannel(alpha, image))
    return -1;
  const int index = TransparentIndexOf(alpha, image, colour);
  return index == alpha.TransparentIndex() ? index : -1;
}

void TImageTransparency::KeepingTransparentPixels(const std::function<void()>& edit) {
  const bool held = HoldsIndexChannel(alpha, image);
  const int index = DecidingIndex();
  if (!held && index < 0) return edit();
  std::optional<TBitmap> pixels;
  if (!held) pixels = IndexChannel(image, uint8_t(index));
  edit();
  if (!pixels) {
    // The channel beside the pixels goes on marking them while the image has no palette.
    if (!IsIndexed(image.PixelFormat())) return;
    pixels = std::move(alpha.AlphaChannel());
  }
  TakeTransparentPixels(std::move(*pixels));
}

void TImageTransparency::TakeTransparentPixels(TBitmap channel) {
  const int index = PlaceMarkedOnOwnIndex(image, channel);
  if (index < 0) {
    // No index to spare (two colours of a black-and-white image, say), or no palette: the
    // channel marks them.
    alpha.AlphaChannel() = std::move(channel);
    alpha.SetKeyChannel(true);
    return;
  }
  // The index decides again.
  alpha.AlphaChannel() = GreyChannel(0, 0, 255);
  alpha.SetKeyChannel(false);
  NameTransparentIndex(index);
}

void TImageTransparency::NameTransparentIndex(int index) {
  // The transparent colour is the one the entry holds now (an edit of the palette may have
  // changed it), so that the colour and the index name the same entry.
  const TColor entry = QuadToColor(image.Palette()[size_t(index)]);
  alpha.SetTransparentIndex(uint8_t(index));
  alpha.SetSingleTransColour(entry);
  alpha.SetPaletteEntry(uint8_t(index), entry);
  colour = entry;
}

TPaintKeeping::TPaintKeeping(TBitmap& image, TAlpha& alpha, std::optional<TColor> hole)
    : image_(image), canvas_(image.Canvas()), hole_(hole) {
  if (!KeyChannelOf(alpha, image)) return;
  before_.emplace(image);
  channelBefore_.emplace(alpha.AlphaChannel());
  record_.Channel = &alpha.AlphaChannel();
  canvas_.SetPaintRecord(&record_);
}

TPaintKeeping::~TPaintKeeping() {
  if (!record_.Channel) return;
  canvas_.SetPaintRecord(nullptr);
  try {
    // A drawing that works at 24 bits (smoothed shapes and text) compares colours.
    if (before_->PixelFormat() != image_.PixelFormat()) before_->SetPixelFormat(image_.PixelFormat());
    KeepUnchangedPixels(*before_, image_, *channelBefore_, *record_.Channel);
    if (hole_) MarkPaintedIn(*before_, image_, *hole_, *record_.Channel);
  } catch (...) {
    // Out of memory for the comparison: the pixels painted stay shown.
  }
}

TGifFrameTransparency GifFrameTransparency(const TBitmap& image, const TAlpha& alpha, bool transparent, TColor colour,
                                           TColor background, const TTransparentArray& paletteAlpha) {
  TGifFrameTransparency source;
  const TTransparencyType kind = alpha.TransparencyType();
  if (kind == ttPalette && IsIndexed(image.PixelFormat())) {
    // Palette alpha flattened as an alpha channel is, except that what is fully clear stays
    // transparent: the frame's one transparent index stands for every such entry.
    source.changed.emplace(image);
    source.transIndex = FlattenPaletteAlphaKeepingClear(*source.changed, paletteAlpha, background);
    source.byAlpha = source.transIndex >= 0;
    return source;
  }
  const TBitmap* key = KeyChannelOf(alpha, image);
  if (kind == ttAlpha) {
    // The channel flattened as the exports flatten it for good once the frame is made.
    source.changed.emplace(image);
    CombineAlphaWithBackground(*source.changed, alpha, background);
    // The image's transparency was the channel: the frame is opaque, fully clear pixels
    // included, and no pixel that showed the transparent colour turns transparent by it. A
    // channel that stands for one 16-bit colour stays that.
    if (!key) return source;
  }
  if (key) {
    // The pixels of a file's index or 16-bit colour, one by one: no colour of the 24-bit pixels
    // tells them. They keep the colour they showed (the background under a channel).
    const TBitmap& pixels = source.changed ? *source.changed : image;
    TBitmap reduced;
    source.transIndex = ReduceKeepingChannel(pixels, *key, reduced, kind == ttAlpha ? background : colour);
    source.changed = std::move(reduced);
    source.byAlpha = source.transIndex >= 0;
    return source;
  }
  if (!transparent) return source;
  const TBitmap& pixels = source.changed ? *source.changed : image;
  if (IsIndexed(pixels.PixelFormat())) {
    source.transIndex = TransparentIndexOf(alpha, pixels, colour);
    return source;
  }
  // The octree would average the transparent colour with its neighbours, and the transparency
  // would go with it: the colour keeps an entry of its own.
  TBitmap reduced;
  source.transIndex = ReduceColoursKeeping(pixels, reduced, colour);
  source.changed = std::move(reduced);
  return source;
}

}  // namespace vl

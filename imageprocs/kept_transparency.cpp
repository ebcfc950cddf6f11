#include "imageprocs/kept_transparency.h"

#include <utility>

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

TPaintKeeping::TPaintKeeping(TBitmap& image, TAlpha& alpha) : image_(image), canvas_(image.Canvas()) {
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
  } catch (...) {
    // Out of memory for the comparison: the pixels painted stay shown.
  }
}

}  // namespace vl

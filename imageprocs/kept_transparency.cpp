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

int TransparentEntryOf(const TAlpha& alpha, const TBitmap& image, bool transparent, TColor colour) {
  if (!transparent || !IsIndexed(image.PixelFormat()) || KeyChannelOf(alpha, image)) return -1;
  return TransparentIndexOf(alpha, image, colour);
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

TPaintKeeping::TPaintKeeping(TBitmap& image, TAlpha& alpha, int reserved, std::optional<TColor> hole,
                             TIndexCounts* counts)
    : image_(image), canvas_(image.Canvas()) {
  TBitmap* channel = KeyChannelOf(alpha, image) ? &alpha.AlphaChannel() : nullptr;
  if (!IsIndexed(image.PixelFormat())) counts = nullptr;
  if (channel || counts) {
    log_.emplace(channel, channel ? hole : std::nullopt, counts);
    record_.Channel = channel;
    record_.Log = &*log_;
  }
  if (reserved >= 0 && IsIndexed(image.PixelFormat())) record_.ReservedIndex = reserved;
  if (!record_.Log && record_.ReservedIndex < 0) return;
  canvas_.SetPaintRecord(&record_);
  held_ = true;
}

bool TPaintKeeping::Finish() {
  if (!held_) return false;
  held_ = false;
  canvas_.SetPaintRecord(nullptr);
  // Of the pixels painted, those whose value stayed take back their mark, and those painted in
  // the transparent colour become transparent (see TPaintLog).
  return log_ && log_->Settle(image_);
}

TPaintKeeping::~TPaintKeeping() { Finish(); }

void MarkLaidInColour(const TBitmap& flattened, TBitmap& channel, TColor colour) {
  const TPixelFormat pf = flattened.PixelFormat();
  const uint32_t wanted = colour & 0xFFFFFF;
  const uint8_t red = GetRValue(colour), green = GetGValue(colour), blue = GetBValue(colour);
  for (int y = 0; y < flattened.Height(); ++y) {
    const uint8_t* p = flattened.ScanLine(y);
    uint8_t* a = channel.ScanLine(y);
    for (int x = 0; x < flattened.Width(); ++x) {
      bool laid;
      if (pf == pf24bit)
        laid = p[3 * x] == blue && p[3 * x + 1] == green && p[3 * x + 2] == red;
      else
        laid = ColourOfValue(PixelValue(p, x, pf), pf, flattened.Palette()) == wanted;
      a[x] = a[x] < 255 && laid ? 0 : 255;
    }
  }
}

void TImageTransparency::FlattenKeepingTransparentPixels(TColor background) {
  const bool key = alpha.KeyChannel();
  CombineAlphaWithBackground(image, alpha, background);
  TBitmap marks = std::move(alpha.AlphaChannel());
  if (!key) MarkLaidInColour(image, marks, colour);
  alpha.Reset();
  alpha.SetTransparencyType(ttGIF);
  alpha.SetHasSingleTransparency(true);
  alpha.SetSingleTransColour(colour);
  alpha.SetIndexDecides(true);
  alpha.AlphaChannel() = std::move(marks);
  alpha.SetKeyChannel(true);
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
    // A channel that stands for one 16-bit colour stays that. Any other: the transparent colour
    // then marks the frame where the flattening laid it (a clear ground flattened onto a
    // background of that colour), never on a pixel the channel showed whole, which keeps its
    // colour as it showed it.
    if (!key) {
      if (!transparent || !ChannelFits(alpha, image)) return source;
      if (source.changed->PixelFormat() != pf24bit) source.changed->SetPixelFormat(pf24bit);
      TBitmap marked = alpha.AlphaChannel();
      MarkLaidInColour(*source.changed, marked, colour);
      if (!MarksAnyPixel(marked)) return source;
      TBitmap reduced;
      source.transIndex = ReduceKeepingChannel(*source.changed, marked, reduced, colour);
      source.changed = std::move(reduced);
      return source;
    }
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

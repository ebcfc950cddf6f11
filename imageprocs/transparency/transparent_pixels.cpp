#include "imageprocs/transparency/transparent_pixels.h"

#include <utility>

#include "imageprocs/colour_depth.h"
#include "imageprocs/transparency/kept_transparency.h"
#include "imageprocs/merge.h"
#include "imageprocs/palettes.h"
#include "imageprocs/transparency/transparent_keys.h"

namespace vl {

TTransparentPixels TransparentPixelsOf(const TBitmap& image, const TAlpha& alpha, bool transparent, TColor colour,
                                       const TTransparentArray* paletteAlpha) {
  using TBy = TTransparentPixels::TBy;
  TTransparentPixels pixels;
  pixels.transparent = transparent;
  pixels.colour = colour;
  if (image.Empty()) return pixels;
  const bool indexed = IsIndexed(image.PixelFormat());
  if (paletteAlpha && indexed) {
    pixels.by = TBy::PaletteAlpha;
    pixels.array = paletteAlpha;
    pixels.own = true;
    return pixels;
  }
  if (alpha.TransparencyType() == ttAlpha) {
    if (const TBitmap* key = KeyChannelOf(alpha, image)) {
      pixels.by = TBy::Channel;
      pixels.channel = key;
      pixels.own = true;
      pixels.underAlpha = true;
    } else if (ChannelFits(alpha, image)) {
      pixels.by = TBy::Alpha;
      pixels.channel = &alpha.AlphaChannel();
    }
    return pixels;
  }
  if (alpha.Marked() && alpha.TransparencyType() == ttGIF) {
    // Marks tell the pixels, or, while they do not apply, nothing does.
    if (!MarksApply(alpha, transparent)) return pixels;
    pixels.own = alpha.MarksOwn();
    if (const TBitmap* key = KeyChannelOf(alpha, image)) {
      pixels.by = TBy::Channel;
      pixels.channel = key;
    } else if (const int index = MarkedIndex(alpha, image); index >= 0) {
      pixels.by = TBy::Index;
      pixels.index = index;
    }
    return pixels;
  }
  if (!transparent) return pixels;
  if (indexed) {
    // The first entry of the colour, as a GIF names one transparent index.
    if (const int index = FindColourIndex(image, colour); index >= 0) {
      pixels.by = TBy::Index;
      pixels.index = index;
    }
  } else {
    pixels.by = TBy::Colour;
  }
  return pixels;
}

TGifFrameTransparency GifFrameTransparency(const TBitmap& image, const TAlpha& alpha, const TTransparentPixels& pixels,
                                           TColor background) {
  using TBy = TTransparentPixels::TBy;
  TGifFrameTransparency frame;
  TBitmap reduced;
  switch (pixels.by) {
    case TBy::None: break;
    case TBy::Index: frame.transIndex = pixels.index; break;
    case TBy::Colour:
      // The octree would average the transparent colour with its neighbours, and the transparency
      // would go with it: the colour keeps an entry of its own.
      frame.transIndex = ReduceColoursKeeping(image, reduced, pixels.colour);
      frame.changed = std::move(reduced);
      break;
    case TBy::Channel: {
      // The marked pixels, one by one: no colour of the 24-bit pixels tells them. Their entry
      // holds the free colour nearest the transparent colour, as it does once the flattening has
      // made them marks, so that a second GIF of the same state is the same file.
      const TBitmap* source = &image;
      if (pixels.underAlpha) {
        frame.changed.emplace(image);
        CombineAlphaWithBackground(*frame.changed, alpha, background);
        source = &*frame.changed;
      }
      frame.transIndex = ReduceKeepingChannel(*source, *pixels.channel, reduced, pixels.colour);
      frame.changed = std::move(reduced);
      break;
    }
    case TBy::Alpha: {
      // The channel flattened as the exports flatten it for good once the frame is made. The
      // transparent colour then marks the frame where the flattening laid it (a clear ground
      // flattened onto a background of that colour), never on a pixel the channel showed whole,
      // which keeps its colour as it showed it.
      frame.changed.emplace(image);
      CombineAlphaWithBackground(*frame.changed, alpha, background);
      if (!pixels.transparent) break;
      if (frame.changed->PixelFormat() != pf24bit) frame.changed->SetPixelFormat(pf24bit);
      TBitmap marked = *pixels.channel;
      MarkLaidInColour(*frame.changed, marked, pixels.colour);
      if (!MarksAnyPixel(marked)) break;
      frame.transIndex = ReduceKeepingChannel(*frame.changed, marked, reduced, pixels.colour);
      frame.changed = std::move(reduced);
      break;
    }
    case TBy::PaletteAlpha:
      // Flattened as an alpha channel is, except that what is fully clear stays transparent: the
      // frame's one transparent index stands for every such entry.
      frame.changed.emplace(image);
      frame.transIndex = FlattenPaletteAlphaKeepingClear(*frame.changed, *pixels.array, background);
      break;
  }
  return frame;
}

void StoredTransparency(const TTransparentPixels& pixels, const TAlpha& alpha, TAlpha& stored) {
  using TBy = TTransparentPixels::TBy;
  stored.Reset();
  switch (pixels.by) {
    case TBy::None: break;
    case TBy::Index: MarkIndex(stored, uint8_t(pixels.index), pixels.colour); break;
    case TBy::Colour:
      stored.SetTransparencyType(ttSingleRGB);
      stored.SetHasSingleTransparency(true);
      stored.SetSingleTransColour(pixels.colour);
      stored.SetRed(GetRValue(pixels.colour));
      stored.SetGreen(GetGValue(pixels.colour));
      stored.SetBlue(GetBValue(pixels.colour));
      break;
    case TBy::Channel:
      stored.AlphaChannel() = *pixels.channel;
      stored.SetTransparencyType(ttAlpha);
      break;
    case TBy::Alpha: stored.Assign(alpha); break;
    case TBy::PaletteAlpha:
      stored.SetTransparentArray(*pixels.array);
      if (stored.ArraySize() > 0) stored.SetTransparencyType(ttPalette);
      break;
  }
}

}  // namespace vl

// The GIF animation members: frames collected one by one, optimised and discarded; and what a GIF
// made of the current image holds, which GifData and AddToGIF share.
#include <algorithm>

#include "imageprocs/colour_depth.h"
#include "imageprocs/merge.h"
#include "imageprocs/transparent_keys.h"
#include "platform/core/exceptions.h"
#include "server/manage.h"
#include "server/messages.h"

namespace vl::server {

TManage::GifFrameSource TManage::GifFrameOf() const {
  GifFrameSource source;
  const TTransparencyType kind = FAlpha->TransparencyType();
  if (kind == ttPalette && IsIndexed(bmpMemory->PixelFormat())) {
    // Palette alpha flattened as an alpha channel is, except that what is fully clear stays
    // transparent: the frame's one transparent index stands for every such entry.
    source.changed.emplace(*bmpMemory);
    source.transIndex = FlattenPaletteAlphaKeepingClear(*source.changed, PaletteAlpha(), FBackgroundColour);
    source.byAlpha = source.transIndex >= 0;
    return source;
  }
  if (kind == ttAlpha && !KeyChannelOf(*FAlpha, *bmpMemory)) {
    // The channel flattened as GifData flattens it for good once the frame is made: the image's
    // transparency was the channel, so the frame is opaque, and no pixel that showed the
    // transparent colour turns transparent by it.
    source.changed.emplace(*bmpMemory);
    CombineAlphaWithBackground(*source.changed, *FAlpha, FBackgroundColour);
    return source;
  }
  if (kind == ttAlpha) {
    source.changed.emplace(*bmpMemory);
    CombineAlphaWithBackground(*source.changed, *FAlpha, FBackgroundColour);
  }
  // An alpha channel is flattened onto the background, fully clear pixels included; a channel
  // that stands for one transparent colour or index stays that.
  if (const TBitmap* key = KeyChannelOf(*FAlpha, *bmpMemory)) {
    // The pixels of a file's index or 16-bit colour, one by one: no colour of the 24-bit pixels
    // tells them. They keep the colour they showed (the background under a channel).
    const TBitmap& image = source.changed ? *source.changed : *bmpMemory;
    TBitmap reduced;
    source.transIndex = ReduceKeepingChannel(image, *key, reduced, kind == ttAlpha ? FBackgroundColour : FTransparentColour);
    source.changed = std::move(reduced);
    source.byAlpha = source.transIndex >= 0;
    return source;
  }
  if (!FTransparent) return source;
  const TBitmap& image = source.changed ? *source.changed : *bmpMemory;
  if (IsIndexed(image.PixelFormat())) {
    source.transIndex = TransparentIndexOf(*FAlpha, image, FTransparentColour);
    return source;
  }
  // The octree would average the transparent colour with its neighbours, and the transparency
  // would go with it: the colour keeps an entry of its own.
  TBitmap reduced;
  source.transIndex = ReduceColoursKeeping(image, reduced, FTransparentColour);
  source.changed = std::move(reduced);
  return source;
}

void TManage::SetGifTransparency(TGIFFrame& frame, const GifFrameSource& source) const {
  // A colour the image lacks makes no pixel transparent rather than whatever index 255 shows.
  frame.IsTransparent = (FTransparent || source.byAlpha) && source.transIndex >= 0;
  frame.TransColour = uint8_t(source.transIndex < 0 ? 255 : source.transIndex);
}

void TManage::AddToGIF(int32_t frame) {
  if (!FGIFMemory) FGIFMemory = std::make_unique<TvlGIFImage>();
  if (bmpMemory->Width() == 0) return;
  const int count = FGIFMemory->Count();
  const bool append = frame == 0 || int64_t(frame) == int64_t(count) + 1;
  if (!append) enforce<EVelmoraError>(frame >= 1 && frame <= count, msg::kIndexOutOfRange);
  const GifFrameSource source = GifFrameOf();
  const TBitmap& pixels = source.changed ? *source.changed : *bmpMemory;
  int index = count;
  if (append) {
    FGIFMemory->AddFrame(&pixels);
  } else {
    index = frame - 1;
    FGIFMemory->InsertFrame(index, &pixels);
  }
  TGIFFrame& added = FGIFMemory->GIFImageList().GetImage(index);
  added.Delay = uint16_t(FGIFDelay);
  if (FGIFDisposeMethod >= 0 && FGIFDisposeMethod <= 3) added.DisposeMethod = TDisposeMethod(FGIFDisposeMethod);
  SetGifTransparency(added, source);
  if (FImagePlaysOnce && !FGIFLoopChosen) FGIFMemoryPlaysOnce = true;
}

void TManage::GIFOptimize() {
  if (FGIFMemory) FGIFMemory->OptimiseFrames();
}

}  // namespace vl::server

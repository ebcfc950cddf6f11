// The GIF animation members: frames collected one by one, optimised and discarded; and what a GIF
// made of the current image holds, which GifData and AddToGIF share.
#include "imageprocs/colour_depth.h"
#include "imageprocs/merge.h"
#include "platform/core/exceptions.h"
#include "server/manage.h"
#include "server/messages.h"

namespace vl::server {

TManage::GifFrameSource TManage::GifFrameOf() const {
  GifFrameSource source;
  if (FAlpha->TransparencyType() == ttAlpha) {
    // GifData flattens the channel for good before it gets here; a frame shows the same.
    source.changed.emplace(*bmpMemory);
    CombineAlphaWithBackground(*source.changed, *FAlpha, FBackgroundColour);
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

void TManage::SetGifTransparency(TGIFFrame& frame, int transIndex) const {
  // A colour the image lacks makes no pixel transparent rather than whatever index 255 shows.
  frame.IsTransparent = FTransparent && transIndex >= 0;
  frame.TransColour = uint8_t(transIndex < 0 ? 255 : transIndex);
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
  SetGifTransparency(added, source.transIndex);
}

void TManage::GIFOptimize() {
  if (FGIFMemory) FGIFMemory->OptimiseFrames();
}

}  // namespace vl::server

// The GIF animation members: frames collected one by one, optimised and discarded; and what a GIF
// made of the current image holds, which GifData and AddToGIF share.
#include <utility>

#include "platform/core/exceptions.h"
#include "server/manage.h"
#include "server/messages.h"

namespace vl::server {

TGifFrameTransparency TManage::GifFrameOf() const { return bmpMemory.GifFrame(FBackgroundColour); }

void TManage::SetGifTransparency(TGIFFrame& frame, const TGifFrameTransparency& source) const {
  // A colour the image lacks makes no pixel transparent rather than whatever index 255 shows.
  frame.IsTransparent = source.transIndex >= 0;
  frame.TransColour = uint8_t(source.transIndex < 0 ? 255 : source.transIndex);
}

void TManage::AddToGIF(int32_t frame) {
  if (!FGIFMemory) FGIFMemory = std::make_unique<TvlGIFImage>();
  if (bmpMemory->Width() == 0) return;
  const int count = FGIFMemory->Count();
  const bool append = frame == 0 || int64_t(frame) == int64_t(count) + 1;
  if (!append) enforce<EVelmoraError>(frame >= 1 && frame <= count, msg::kIndexOutOfRange);
  const TGifFrameTransparency source = GifFrameOf();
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
  FGIFLoopDecider.FrameCollected();
}

void TManage::GIFOptimize() {
  if (FGIFMemory) FGIFMemory->OptimiseFrames();
}

void TManage::ClearGIF() {
  FGIFMemory.reset();
  FGIFLoopDecider.AnimationCleared();
}

void TManage::SetGIFHideLoopCount(bool hide) {
  FGIFHideLoopCount = hide;
  FGIFLoopDecider.ScriptChose();
}

void TManage::SetGIFLoopCount(int32_t count) {
  FGIFLoopCount = count;
  FGIFLoopDecider.ScriptChose();
}

}  // namespace vl::server

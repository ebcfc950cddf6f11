// The GIF animation members: frames collected one by one, optimised and discarded.
#include "platform/core/exceptions.h"
#include "server/manage.h"
#include "server/messages.h"

namespace vl::server {

void TManage::ApplyGifTransparency(TvlGIFImage& gif, int frame) const {
  TGIFFrame& f = gif.GIFImageList().GetImage(frame);
  const int index = gif.ColourIndex(FTransparentColour, frame);
  // A colour the table lacks makes no pixel transparent rather than whatever index 255 shows.
  f.IsTransparent = FTransparent && index >= 0;
  f.TransColour = uint8_t(index < 0 ? 255 : index);
}

void TManage::AddToGIF(int32_t frame) {
  if (!FGIFMemory) FGIFMemory = std::make_unique<TvlGIFImage>();
  if (bmpMemory->Width() == 0) return;
  const int count = FGIFMemory->Count();
  int index = count;
  if (frame == 0 || int64_t(frame) == int64_t(count) + 1) {
    FGIFMemory->AddFrame(bmpMemory.get());
  } else {
    enforce<EVelmoraError>(frame >= 1 && frame <= count, msg::kIndexOutOfRange);
    index = frame - 1;
    FGIFMemory->InsertFrame(index, bmpMemory.get());
  }
  TGIFFrame& added = FGIFMemory->GIFImageList().GetImage(index);
  added.Delay = uint16_t(FGIFDelay);
  if (FGIFDisposeMethod >= 0 && FGIFDisposeMethod <= 3) added.DisposeMethod = TDisposeMethod(FGIFDisposeMethod);
  if (FTransparent) {
    ApplyGifTransparency(*FGIFMemory, index);
  } else {
    added.IsTransparent = false;
  }
}

void TManage::GIFOptimize() {
  if (FGIFMemory) FGIFMemory->OptimiseFrames();
}

}  // namespace vl::server

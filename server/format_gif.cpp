// GIF on the input and output roads of the object: the common reader's branch (one frame, with
// the animation settings it carries), the loader of images for merging, the size probe, and the
// encoder, which writes the collected animation in place of the image while there is one.
#include "codecs/gif/gif_image.h"
#include "platform/core/exceptions.h"
#include "server/format_codecs.h"
#include "server/manage.h"
#include "server/messages.h"

namespace vl::server {

namespace {

// Frame `number` (1-based) of a GIF as a viewer shows it: later frames are composed with the
// ones before. Too few frames raise E with "Not enough frames in the GIF image."; a number below
// 1 the list's index error.
template <class E>
TGIFFrame& FrameToShow(TvlGIFImage& gif, TMemoryStream& stream, int32_t number) {
  gif.LoadFromStream(stream);
  enforce<E>(gif.Count() >= number, msg::kNotEnoughFrames);
  if (number < 1) RaiseListIndexError(int64_t(number) - 1);
  if (number > 1) gif.UnOptimise(number - 1);
  return gif.GIFImageList().GetImage(number - 1);
}

void ReadGif(TManage& m, TMemoryStream& stream) {
  TvlGIFImage gif;
  const int32_t number = m.FReadImageNumber;
  TGIFFrame& frame = FrameToShow<EVelmoraError>(gif, stream, number);
  m.FTransparent = frame.IsTransparent;
  m.FGIFDisposeMethod = frame.DisposeMethod;
  m.FGIFDelay = frame.Delay;
  m.FGIFLoopCount = gif.LoopCount;
  m.FGIFHideLoopCount = gif.HideLoopCount;
  if (frame.IsTransparent) m.FTransparentColour = gif.GetTransTColour(number - 1) & 0xFFFFFF;
  m.ReplaceImage(std::move(frame.Bitmap()));
  m.FDPI = 0;
  m.FYDPI = 0;
}

void LoadGif(TMemoryStream& stream, TBitmap& bitmap, int32_t imageNumber, TAlpha&, TLoadedImage& result) {
  TvlGIFImage gif;
  TGIFFrame& frame = FrameToShow<EIndexError>(gif, stream, imageNumber);
  result.Transparent = frame.IsTransparent;
  if (frame.IsTransparent) result.TransColour = gif.GetTransTColour(imageNumber - 1) & 0xFFFFFF;
  bitmap = std::move(frame.Bitmap());
}

void ProbeGif(TMemoryStream& stream, int32_t, TImageDimensions& dims) {
  TvlGIFImage gif;
  uint16_t width = 0;
  uint16_t height = 0;
  gif.GetDimensionsFromStream(stream, width, height);
  dims = {width, height, 0, 0};
}

void WriteGif(TManage& m, TStream& out, EncodeRoad) {
  if (m.FGIFMemory) {
    m.FGIFMemory->LoopCount = uint16_t(m.FGIFLoopCount);
    m.FGIFMemory->HideLoopCount = m.FGIFHideLoopCount;
    return m.FGIFMemory->SaveToStream(out);
  }
  TvlGIFImage gif;
  gif.Assign(*m.bmpMemory);
  m.ApplyGifTransparency(gif, 0);
  gif.SaveToStream(out);
}

// A data member keeps the alpha channel while an animation stands in for the image.
bool GifDataKeepsAlpha(const TManage& m) { return m.FGIFMemory != nullptr; }

}  // namespace

const FormatCodec kGifCodec{ReadGif, LoadGif, ProbeGif, WriteGif, GifDataKeepsAlpha};

}  // namespace vl::server

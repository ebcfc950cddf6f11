// GIF on the object's roads: the common reader's branch (one frame, with the animation settings
// it carries), and the encoder, which writes the collected animation in place of the image while
// there is one.
#include "codecs/gif/gif_image.h"
#include "formats/format_gif.h"
#include "formats/reading.h"
#include "platform/core/exceptions.h"
#include "server/format_codecs.h"
#include "server/manage.h"
#include "server/messages.h"

namespace vl::server {

namespace {

void ReadGif(TManage& m, TMemoryStream& stream) {
  TGifReading& reading = GifReadingOf(m.FGifReading, stream);
  const std::unique_ptr<TGIFFrame> frame = FrameToShow<EVelmoraError>(reading, ReadingSettings(m).imageNumber);
  const GifFindings found = FindingsOf(reading.image, *frame);
  m.bmpMemory.TakeReadColour(found.transparent, found.transparentColour);
  m.FGIFDisposeMethod = found.disposeMethod;
  m.FGIFDelay = found.delay;
  m.FGIFLoopCount = found.loopCount;
  // A file of frames without a loop extension plays once: its frames keep that, and are written
  // back without one; the object's own setting stays as a read leaves it. (A single image says
  // nothing of looping.)
  m.FGIFHideLoopCount = false;
  m.FGIFLoopDecider.ImageRead(found.playsOnce);
  if (found.transparent) m.bmpMemory.TakeTransparentIndex(frame->TransColour, frame->Bitmap().Palette());
  m.ReplaceImage(std::move(frame->Bitmap()));
  m.FDPI = 0;
  m.FYDPI = 0;
}

void WriteGif(TManage& m, TStream& out, EncodeRoad) {
  if (m.FGIFMemory) {
    m.FGIFMemory->LoopCount = uint16_t(m.FGIFLoopCount);
    m.FGIFMemory->HideLoopCount = m.FGIFHideLoopCount || m.FGIFLoopDecider.AnimationPlaysOnce();
    return m.FGIFMemory->SaveToStream(out);
  }
  enforce<EInvalidGraphic>(m.bmpMemory->Width() != 0 && m.bmpMemory->Height() != 0, msg::kGifEmpty);
  // The frame is made before the image is flattened for good: it carries the transparent
  // pixels that a channel of one colour or index marks, which the flattening drops.
  const TGifFrameTransparency source = m.GifFrameOf();
  m.FlattenAlpha();
  TvlGIFImage gif;
  // The frame reads the pixels where they are: the encoder codes them straight into the output.
  gif.AssignBorrowed(source.changed ? *source.changed : *m.bmpMemory);
  m.SetGifTransparency(gif.GIFImageList().GetImage(0), source);
  gif.SaveToStream(out);
}

// A data member keeps the alpha channel while an animation stands in for the image.
bool GifDataKeepsAlpha(const TManage& m) { return m.FGIFMemory != nullptr; }

// The image alone is flattened by the encoder itself, once it has made its frame.
bool GifFlattensItself(const TManage& m) { return m.FGIFMemory == nullptr; }

}  // namespace

const FormatCodec kGifCodec{ReadGif, WriteGif, GifDataKeepsAlpha, nullptr, GifFlattensItself};

}  // namespace vl::server

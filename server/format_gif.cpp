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

// The GIF in the stream, read; the object's last GIF read when it holds the same bytes.
TManage::TGifReading& Reading(std::unique_ptr<TManage::TGifReading>& last, TMemoryStream& stream) {
  const std::span<const uint8_t> bytes = stream.Span();
  if (last && std::equal(last->source.begin(), last->source.end(), bytes.begin(), bytes.end())) return *last;
  last.reset();
  auto reading = std::make_unique<TManage::TGifReading>();
  reading->image.LoadFromStream(stream);
  reading->source.assign(bytes.begin(), bytes.end());
  last = std::move(reading);
  return *last;
}

// Frame `number` (1-based) as a viewer shows it: a frame after the first is composed with the
// ones before. Too few frames raise E with "Not enough frames in the GIF image."; a number below
// 1 the list's index error.
template <class E>
std::unique_ptr<TGIFFrame> FrameToShow(TManage::TGifReading& reading, int32_t number) {
  enforce<E>(reading.image.Count() >= number, msg::kNotEnoughFrames);
  if (number < 1) RaiseListIndexError(int64_t(number) - 1);
  if (number > 1) return reading.pictures.Picture(number - 1);
  auto first = std::make_unique<TGIFFrame>();
  first->Assign(reading.image.GIFImageList().GetImage(0));
  return first;
}

// The colour of a frame's transparent index.
TColor TransparentColourOf(const TvlGIFImage& gif, const TGIFFrame& frame) {
  return (frame.HasLCT ? frame.LocalColourTable : gif.GlobalColourTable())[frame.TransColour] & 0xFFFFFF;
}

// The frame's transparent index into the object's transparency, as a PNG's one transparent
// palette entry is: the outputs then make exactly the pixels of that index transparent, also when
// the table holds its colour at another index for pixels that show it.
void TakeTransparentIndex(TAlpha& alpha, TGIFFrame& frame, TColor colour) {
  alpha.SetTransparencyType(ttGIF);
  alpha.SetHasSingleTransparency(true);
  alpha.SetSingleTransColour(colour);
  alpha.SetTransparentIndex(frame.TransColour);
  const TBitmap& bitmap = frame.Bitmap();
  for (size_t i = 0; i < bitmap.Palette().size(); ++i) alpha.SetPaletteEntry(uint8_t(i), QuadToColor(bitmap.Palette()[i]));
}

void ReadGif(TManage& m, TMemoryStream& stream) {
  TManage::TGifReading& reading = Reading(m.FGifReading, stream);
  const std::unique_ptr<TGIFFrame> frame = FrameToShow<EVelmoraError>(reading, m.FReadImageNumber);
  m.FTransparent = frame->IsTransparent;
  m.FGIFDisposeMethod = frame->DisposeMethod;
  m.FGIFDelay = frame->Delay;
  m.FGIFLoopCount = reading.image.LoopCount;
  // A file without a loop extension plays once: its frames are written back without one.
  m.FGIFHideLoopCount = reading.image.HideLoopCount;
  if (frame->IsTransparent) {
    m.FTransparentColour = TransparentColourOf(reading.image, *frame);
    TakeTransparentIndex(*m.FAlpha, *frame, m.FTransparentColour);
  }
  m.ReplaceImage(std::move(frame->Bitmap()));
  m.FDPI = 0;
  m.FYDPI = 0;
}

void LoadGif(TMemoryStream& stream, TBitmap& bitmap, int32_t imageNumber, TAlpha&, TLoadedImage& result) {
  std::unique_ptr<TManage::TGifReading> reading;
  const std::unique_ptr<TGIFFrame> frame = FrameToShow<EIndexError>(Reading(reading, stream), imageNumber);
  result.Transparent = frame->IsTransparent;
  if (frame->IsTransparent) result.TransColour = TransparentColourOf(reading->image, *frame);
  bitmap = std::move(frame->Bitmap());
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
  enforce<EInvalidGraphic>(m.bmpMemory->Width() != 0 && m.bmpMemory->Height() != 0, msg::kGifEmpty);
  const TManage::GifFrameSource source = m.GifFrameOf();
  TvlGIFImage gif;
  gif.Assign(source.changed ? *source.changed : *m.bmpMemory);
  m.SetGifTransparency(gif.GIFImageList().GetImage(0), source.transIndex);
  gif.SaveToStream(out);
}

// A data member keeps the alpha channel while an animation stands in for the image.
bool GifDataKeepsAlpha(const TManage& m) { return m.FGIFMemory != nullptr; }

// The image descriptors, counted without decoding.
int32_t CountGif(TMemoryStream& stream) {
  TvlGIFImage gif;
  stream.SetPosition(0);
  return gif.ImageCountFromStream(stream);
}

}  // namespace

const FormatCodec kGifCodec{ReadGif, LoadGif, ProbeGif, WriteGif, GifDataKeepsAlpha, nullptr, CountGif};

}  // namespace vl::server

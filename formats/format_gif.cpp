// GIF: frame N into a plain bitmap as a viewer shows it, the probe of the first image descriptor,
// and the frame count.
#include "formats/format_gif.h"
#include "formats/format_steps.h"
#include "imageprocs/transparency/alpha.h"

namespace vl {

TGifReading& GifReadingOf(std::unique_ptr<TGifReading>& last, TMemoryStream& stream) {
  const std::span<const uint8_t> bytes = stream.Span();
  if (last && std::equal(last->source.begin(), last->source.end(), bytes.begin(), bytes.end())) return *last;
  last.reset();
  auto reading = std::make_unique<TGifReading>();
  reading->image.LoadFromStream(stream);
  reading->source.assign(bytes.begin(), bytes.end());
  last = std::move(reading);
  return *last;
}

TColor TransparentColourOf(const TvlGIFImage& gif, const TGIFFrame& frame) {
  return (frame.HasLCT ? frame.LocalColourTable : gif.GlobalColourTable())[frame.TransColour] & 0xFFFFFF;
}

GifFindings FindingsOf(const TvlGIFImage& gif, const TGIFFrame& frame) {
  return {.transparent = frame.IsTransparent,
          .transparentIndex = frame.TransColour,
          .transparentColour = TransparentColourOf(gif, frame),
          .disposeMethod = frame.DisposeMethod,
          .delay = frame.Delay,
          .loopCount = gif.LoopCount,
          .playsOnce = gif.HideLoopCount && gif.Count() > 1};
}

// Read once and let go: no later read asks for another frame of the same bytes, so nothing is
// kept to compare with.
void DecodeGif(TMemoryStream& stream, TBitmap& bitmap, int32_t imageNumber, TAlpha& alpha, TLoadedImage& result) {
  TGifReading reading;
  reading.image.LoadFromStream(stream);
  const std::unique_ptr<TGIFFrame> frame = FrameToShow<EIndexError>(reading, imageNumber);
  result.Transparent = frame->IsTransparent;
  if (frame->IsTransparent) {
    result.TransColour = TransparentColourOf(reading.image, *frame);
    // The frame's index is what is transparent, also where its table repeats its colour.
    MarkIndex(alpha, frame->TransColour, result.TransColour);
  }
  bitmap = std::move(frame->Bitmap());
}

void ProbeGif(TMemoryStream& stream, int32_t, TImageDimensions& dims) {
  TvlGIFImage gif;
  uint16_t width = 0;
  uint16_t height = 0;
  gif.GetDimensionsFromStream(stream, width, height);
  dims = {width, height, 0, 0};
}

// The image descriptors, counted without decoding.
int32_t CountGif(TMemoryStream& stream) {
  TvlGIFImage gif;
  stream.SetPosition(0);
  return gif.ImageCountFromStream(stream);
}

}  // namespace vl

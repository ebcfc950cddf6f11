// What every road that reads a GIF shares: the last GIF read kept with the pictures of its frames,
// the frame a viewer shows at a number, and the colour of a frame's transparent index.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "codecs/gif/gif_image.h"
#include "formats/format_messages.h"
#include "platform/core/exceptions.h"
#include "platform/core/streams.h"

namespace vl {

// A GIF read, with the pictures of its frames made so far: reading the same bytes again for
// another frame goes on from there.
struct TGifReading {
  std::vector<uint8_t> source;
  TvlGIFImage image;
  TGIFPictureReader pictures{image};
};

// The GIF in the stream, read into `last`; `last` as it is when it holds the same bytes.
TGifReading& GifReadingOf(std::unique_ptr<TGifReading>& last, TMemoryStream& stream);

// Frame `number` (1-based) as a viewer shows it: a frame after the first is composed with the
// ones before. Too few frames raise E with "Not enough frames in the GIF image."; a number below
// 1 the list's index error, which names the number as the script gave it (not the list's own
// index, one less).
template <class E>
std::unique_ptr<TGIFFrame> FrameToShow(TGifReading& reading, int32_t number) {
  enforce<E>(reading.image.Count() >= number, formatmsg::kNotEnoughFrames);
  if (number < 1) RaiseListIndexError(number);
  if (number > 1) return reading.pictures.Picture(number - 1);
  auto first = std::make_unique<TGIFFrame>();
  first->Assign(reading.image.GIFImageList().GetImage(0));
  return first;
}

// The colour of a frame's transparent index, from its own table or else the global one.
TColor TransparentColourOf(const TvlGIFImage& gif, const TGIFFrame& frame);

// What a GIF read found, as one value: of the frame read, its transparency and timing; of the
// file, its looping.
struct GifFindings {
  bool transparent = false;
  uint8_t transparentIndex = 0;
  TColor transparentColour = 0;  // of that index (TransparentColourOf)
  TDisposeMethod disposeMethod = dmNoDispose;
  uint16_t delay = 0;
  uint16_t loopCount = 0;  // of the loop extension; 0 without one
  // A file of several frames without a loop extension: they play once.
  bool playsOnce = false;
};
GifFindings FindingsOf(const TvlGIFImage& gif, const TGIFFrame& frame);

}  // namespace vl

// The transparency an image keeps through edits and drawing where it is one palette index (the
// one its file named) or a channel that marks the pixels of that index or of one transparent
// colour: colour edits, changes of palette and of depth change colours and indexes, not which
// pixels are transparent; drawing paints colours, the transparent one among them, and leaves an
// alpha channel as it is.
#pragma once

#include <functional>
#include <optional>

#include "imageprocs/alpha.h"
#include "platform/core/types.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/paint.h"

namespace vl {

// The index an indexed image's file named, while that index decides which of its pixels are
// transparent (and still holds the transparent colour of the setting); -1 otherwise, a channel
// kept beside the pixels included.
int DecidingIndex(const TAlpha& alpha, const TBitmap& image, bool transparent, TColor colour);

// The transparency of one image with the script's transparent colour: `transparent` and
// `colour` are the setting (the colour follows the entry that decides, see NameTransparentIndex).
struct TImageTransparency {
  TBitmap& image;
  TAlpha& alpha;
  bool transparent;
  TColor& colour;

  int DecidingIndex() const { return vl::DecidingIndex(alpha, image, transparent, colour); }
  // Runs an edit of the image's colours (or its palette or depth, not its size) so that the
  // pixels the file's index made transparent stay the transparent ones, whatever colours and
  // indexes the edit gives them: they go back onto an index no other pixel takes, or, when the
  // image has none to spare or no palette, stay marked in a channel beside the pixels.
  void KeepingTransparentPixels(const std::function<void()>& edit);
  // The pixels a channel of the image's size marks 0 become the transparent ones, as the edits
  // above leave them.
  void TakeTransparentPixels(TBitmap channel);
  // The index of the indexed image that decides from now on, with the colour its entry holds.
  void NameTransparentIndex(int index);
};

// What a GIF frame made of an image holds: its pixels (when other than the image's own), and the
// index of the transparent colour in them (-1 when the image is not transparent or has no such
// pixels). An alpha channel is flattened onto the background colour, as the exports flatten it,
// and the frame is opaque; palette alpha is flattened in the palette, its fully clear entries
// made one transparent index; the pixels of a key channel (a file's index or 16-bit colour) go on
// an entry of their own; a 24-bit image with a transparent colour is reduced with that colour
// kept exact in an entry of its own; in an indexed image the index it was read with decides
// while it holds the colour (a palette may hold its colour twice), else its first entry of it.
struct TGifFrameTransparency {
  std::optional<TBitmap> changed;
  int transIndex = -1;
  bool byAlpha = false;  // the alpha made those pixels transparent, whatever the setting says
};
TGifFrameTransparency GifFrameTransparency(const TBitmap& image, const TAlpha& alpha, bool transparent, TColor colour,
                                           TColor background, const TTransparentArray& paletteAlpha);

// While alive, what the image's canvas paints is recorded in a channel that marks the pixels of
// one transparent index or colour one by one: the pixels painted become shown, except those whose
// value the painting left as it was, which keep their transparency. An alpha channel
// (kept by KeepAlpha) lies over the colour pixels a drawing works on and is left as it is; on an
// indexed image the transparent index is a colour like the others, so painting with it makes a
// hole and painting over it fills one.
class TPaintKeeping {
 public:
  TPaintKeeping(TBitmap& image, TAlpha& alpha);
  ~TPaintKeeping();
  TPaintKeeping(const TPaintKeeping&) = delete;
  TPaintKeeping& operator=(const TPaintKeeping&) = delete;

 private:
  TBitmap& image_;
  TCanvas& canvas_;
  TPaintRecord record_;
  // The image and the channel as they were, to tell the pixels whose value stayed.
  std::optional<TBitmap> before_;
  std::optional<TBitmap> channelBefore_;
};

}  // namespace vl

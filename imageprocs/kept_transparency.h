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

// The entry of an indexed image that stands for its transparent colour (the index its file named,
// else the first entry of that colour), which a drawing or a merge gives no colour but its own;
// -1 when the image is not transparent or has no such entry, or a key channel marks its pixels.
int TransparentEntryOf(const TAlpha& alpha, const TBitmap& image, bool transparent, TColor colour);

// What of an image's transparency a change of its geometry moves with its pixels: an alpha
// channel, a key channel (the pixels of a file's index or of a colour, each transparent or not),
// or nothing (the transparency lies in the palette or the colours). Taken before the change, while
// the channel has the image's size.
enum class TMovingChannel : uint8_t { None, Alpha, Key };
TMovingChannel MovingChannel(const TAlpha& alpha, const TBitmap& image);

// The transparency of one image with the script's transparent colour: `transparent` and
// `colour` are the setting (the colour follows the entry that decides, see NameTransparentIndex).
// Only the image (TImage) makes one, for a change it carries the transparency through.
class TImageTransparency {
  friend class TImage;
  TImageTransparency(TBitmap& image, TAlpha& alpha, bool transparent, TColor& colour)
      : image(image), alpha(alpha), transparent(transparent), colour(colour) {}

 public:
  TBitmap& image;
  TAlpha& alpha;
  const bool transparent;
  TColor& colour;

  int DecidingIndex() const { return vl::DecidingIndex(alpha, image, transparent, colour); }
  // Before the image leaves its palette for good (for 24 bits): the pixels of the index its file
  // named stay the transparent ones (see KeepIndexAsChannel).
  void KeepIndexAsChannel() { vl::KeepIndexAsChannel(alpha, image); }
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

  // Geometry: the channel beside the pixels moves with them. The area a change adds is the
  // transparent colour, on an indexed image whose index decides that index (not the pixels of
  // another entry of that colour); an alpha channel gives it `extraAlpha`, a key channel marks it
  // transparent. The palette must hold the transparent colour where it has room.
  TMovingChannel Moving() const { return MovingChannel(alpha, image); }
  // The channel of a resize (before the image takes its new pixels): an alpha channel resampled
  // as the image, a key channel by dropping or repeating pixels, never blended.
  void ResizeChannel(TMovingChannel moving, int width, int height, bool resample, uint8_t kernel);
  // Cuts or extends the image to columns min(x1, x2) .. max(x1, x2) - 1 and the rows likewise;
  // the size must have passed CheckBitmapSize.
  void Crop(int x1, int y1, int x2, int y2, uint8_t extraAlpha);
  // Turns the image counter-clockwise by a normalised angle (0 .. 360).
  void Rotate(double turn, bool resample, uint8_t extraAlpha);
  void FlipX();
  void FlipY();

  // A change of depth to the format (1, 4 or 8 bits, or 24). To fewer bits each pixel takes the
  // nearest of a new palette (at 1 bit the colours go through the sixteen standard ones first);
  // the pixels of the deciding index or of a key channel take an entry of their own that shows
  // the transparent colour and then decides, while the other pixels share the other entries.
  // To more bits the palette's colours stay; at 24 bits the pixels of the file's index go on as
  // a key channel.
  void ChangeDepth(TPixelFormat format);

  // Merges. A merge onto the image keeps its transparent colour or index, as it keeps its depth:
  // a key channel shows the pixels the merge changes, the others keep their mark. `cover`: the
  // pixels the merge can change (see MergeCover), the only ones kept and compared.
  void MergingOnto(const TRect& cover, const std::function<void()>& merge);
  // The image as a merge places it onto another, its transparent pixels left out by a colour:
  // where they are its file's index, or marked by a key channel, a copy of the part `read` that
  // the merge reads (see MergeReach) gives them a colour no other pixel shows (at 24 bits when
  // the palette has no entry to spare). Answers the copy, empty when the image itself serves,
  // and sets `leftOut` to the colour that leaves them out (the transparent colour when no copy is
  // made).
  std::optional<TBitmap> ApartForMerge(const TRect& read, TColor& leftOut) const;
  // Runs a write of row `row`'s bytes: a key channel shows the pixels whose value the write
  // changed; a pixel written with the value it had keeps its transparency.
  void WritingRow(int row, const std::function<void()>& write);

  // Flattening: an alpha channel, or palette transparency by the alpha it gives each index
  // (`paletteAlpha`), is composited onto the background colour for good and dropped; a
  // transparent colour or index, and a key channel, stay.
  void Flatten(TColor background, const TTransparentArray& paletteAlpha);
  // Flattening of an alpha channel (of the image's size) while the transparent colour is on: the
  // pixels the channel did not show whole and that the flattening laid in the transparent colour
  // (those of a key channel: the pixels it marks) become the transparent ones, marked in a key
  // channel, as those of a file's index are once the image has left its palette.
  void FlattenKeepingTransparentPixels(TColor background);

  // The script's palette transparency (`scriptPalette`, its array), else the transparent colour
  // or the index or key channel that decides, becomes an alpha channel; the image leaves its
  // palette (the caller brings the depth up to date).
  void ToAlphaChannel(bool scriptPalette, const TTransparentArray& scriptArray);
};

// Of an image flattened onto a background (`flattened`) and the alpha channel it had (8 bits, its
// size), the pixels the channel did not show whole and that show the colour now: the channel
// becomes 0 there and 255 elsewhere.
void MarkLaidInColour(const TBitmap& flattened, TBitmap& channel, TColor colour);

// The script's palette transparency turned into an alpha channel of the image (which becomes 24
// bits per pixel): every index up to the palette's size takes its entry of the array.
void PaletteArrayToAlpha(TAlpha& alpha, TBitmap& image, const TTransparentArray& scriptArray);

// Where the transparency of an indexed image is the index its file named, only the pixels of
// that index stay out of a merge, not those of another entry of the same colour: in the copy
// merged, the index takes a colour of its own (the answer), which the merge then leaves out.
// Nothing, and no change, for any other transparency.
// `image`: the image that `copy` (its pixels, or a part of them) was made of.
std::optional<TColor> GiveIndexItsOwnColour(const TAlpha& alpha, TBitmap& copy);
std::optional<TColor> GiveIndexItsOwnColour(const TAlpha& alpha, const TBitmap& image, TBitmap& copy);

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
// indexed image the transparent index is a colour like the others, so painting with its colour
// makes a hole and painting over it fills one, while a colour merely near it takes another entry.
// What this costs follows what the drawing paints: only the pixels painted are kept and looked at
// again (see TPaintLog).
class TPaintKeeping {
 public:
  // `reserved`: the index of an indexed image that decides which pixels are transparent, which
  // no colour but its own takes (-1: none). `hole`: the transparent colour while a key channel
  // marks the pixels of a file's index: a pixel painted in it becomes transparent, as it would on
  // the palette the index belonged to. `counts`: a count of the pixels of each index of an
  // indexed image, to keep in step with the drawing (see TPaintLog; none when null).
  TPaintKeeping(TBitmap& image, TAlpha& alpha, int reserved, std::optional<TColor> hole = std::nullopt,
                TIndexCounts* counts = nullptr);
  // After the drawing: settles what it painted, and answers whether the counts are those of the
  // image now. The destructor does so when it was not called.
  bool Finish();
  ~TPaintKeeping();
  TPaintKeeping(const TPaintKeeping&) = delete;
  TPaintKeeping& operator=(const TPaintKeeping&) = delete;

 private:
  TBitmap& image_;
  TCanvas& canvas_;
  TPaintRecord record_;
  std::optional<TPaintLog> log_;
  bool held_ = false;  // the canvas holds the record
};

}  // namespace vl

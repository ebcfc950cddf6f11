// The transparency an image keeps through edits and drawing where its pixels are marked one by
// one (by a palette index, or by a key channel beside them; see TAlpha::Marked) or a key channel
// marks the pixels of a 16-bit colour: colour edits, changes of palette and of depth change
// colours and indexes, not which pixels are transparent; drawing paints colours, the transparent
// one among them, and leaves an alpha channel as it is.
#pragma once

#include <functional>
#include <optional>

#include "imageprocs/transparency/alpha.h"
#include "imageprocs/transparency/transparent_pixels.h"
#include "platform/core/types.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/paint.h"

namespace vl {

// Whether an image's marks make its pixels transparent now: its own always, the others while the
// transparent colour setting is on.
inline bool MarksApply(const TAlpha& alpha, bool transparent) {
  return alpha.TransparencyType() == ttGIF && alpha.Marked() && (alpha.MarksOwn() || transparent);
}

// The entry of an indexed image that stands for its transparency, which drawing and merging give
// no colour but the one it names (see TReservedEntry): the marked index (taken only by the
// transparent colour, and by no colour at all for marks of the image's own), else, with the
// transparent colour on, the first entry of that colour; index -1 when there is none, the image
// is not indexed, or a key channel marks the pixels.
TReservedEntry TransparentEntryOf(const TAlpha& alpha, const TBitmap& image, bool transparent, TColor colour);

// What of an image's transparency a change of its geometry moves with its pixels: an alpha
// channel, a key channel (marks, or the pixels of a 16-bit colour), or nothing (the transparency
// lies in the palette or the colours). Taken before the change, while the channel has the image's
// size.
enum class TMovingChannel : uint8_t { None, Alpha, Key };
TMovingChannel MovingChannel(const TAlpha& alpha, const TBitmap& image);

// The transparency of one image with the transparent colour setting (`transparent`, `colour`),
// which nothing here changes. Only the image (TImage) makes one, for a change it carries the
// transparency through.
class TImageTransparency {
  friend class TImage;
  TImageTransparency(TBitmap& image, TAlpha& alpha, bool transparent, TColor colour)
      : image(image), alpha(alpha), transparent(transparent), colour(colour) {}

 public:
  TBitmap& image;
  TAlpha& alpha;
  const bool transparent;
  const TColor colour;

  // Before the image leaves its palette for good (for 24 bits): the pixels of the marked index
  // stay the transparent ones (see KeepIndexAsChannel).
  void KeepIndexAsChannel() { vl::KeepIndexAsChannel(alpha, image); }
  // Runs an edit of the image's colours (or its palette or depth, not its size) so that the
  // marked pixels stay the marked ones, whatever colours and indexes the edit gives them: they go
  // back onto an index no other pixel takes, or, when the image has none to spare or no palette,
  // stay marked in a key channel beside the pixels.
  void KeepingTransparentPixels(const std::function<void()>& edit);
  // The pixels a channel of the image's size marks 0 become the marked ones, as the edits above
  // leave them.
  void TakeTransparentPixels(TBitmap channel);

  // Geometry: the channel beside the pixels moves with them. The area a change adds is the
  // transparent colour, on an indexed image whose marks apply their index (not the pixels of
  // another entry of that colour); an alpha channel gives it `extraAlpha`, a key channel marks it
  // transparent while its marks apply. The palette must hold the transparent colour where it has
  // room.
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
  // nearest of a new palette built from the image's colours (at 1 bit, two of the sixteen that a
  // reduction to 4 bits chooses first);
  // the marked pixels take an entry of their own, which is then the marked index, while the other
  // pixels share the other entries. To more bits the palette's colours stay; at 24 bits the
  // marked pixels go on as a key channel.
  void ChangeDepth(TPixelFormat format);

  // Merges. A merge onto the image keeps its transparent colour or marks, as it keeps its depth:
  // a key channel shows the pixels the merge changes, the others keep their mark. `cover`: the
  // pixels the merge can change (see MergeCover), the only ones kept and compared.
  void MergingOnto(const TRect& cover, const std::function<void()>& merge);
  // The image as a merge places it onto another, its transparent pixels (`answer`, the image's
  // one answer) left out by a colour: where they are marked, or the colour decides on a palette
  // that holds it twice, a copy of the part `read` that the merge reads (see MergeReach) gives
  // them a colour no other pixel shows (at 24 bits when the palette has no entry to spare).
  // Answers the copy, empty when the image itself serves, and sets `leftOut` to the colour that
  // leaves them out (the transparent colour when no copy is made).
  std::optional<TBitmap> ApartForMerge(const TRect& read, const TTransparentPixels& answer, TColor& leftOut) const;
  // Runs a write of row `row`'s bytes: a key channel shows the pixels whose value the write
  // changed; a pixel written with the value it had keeps its transparency.
  void WritingRow(int row, const std::function<void()>& write);

  // Flattening: palette alpha by the alpha it gives each index (`paletteAlpha`, null where none
  // applies), else an alpha channel, is composited onto the background colour for good and
  // dropped; marks and a key channel of them stay.
  void Flatten(TColor background, const TTransparentArray* paletteAlpha);
  // Flattening of an alpha channel (of the image's size) that settles as marks the pixels it left
  // transparent: with the transparent colour on, those the channel did not show whole and that
  // the flattening laid in that colour; a key channel of a 16-bit colour, the pixels it marks
  // (the image's own marks while the setting is off).
  void FlattenKeepingTransparentPixels(TColor background);
  // Flattening of palette alpha that settles the pixels of its fully clear entries, on one index,
  // as the image's own marks.
  void FlattenPaletteAlphaKeepingClear(TColor background, const TTransparentArray& paletteAlpha);

  // The palette alpha given (`paletteAlpha`, null while the palette transparency is off), else
  // the transparent colour or the marks that apply, becomes an alpha channel; the image leaves its
  // palette (the caller brings the depth up to date).
  void ToAlphaChannel(const TTransparentArray* paletteAlpha);
};

// Of an image flattened onto a background (`flattened`) and the alpha channel it had (8 bits, its
// size), the pixels the channel did not show whole and that show the colour now: the channel
// becomes 0 there and 255 elsewhere.
void MarkLaidInColour(const TBitmap& flattened, TBitmap& channel, TColor colour);

// Palette alpha turned into an alpha channel of the image (which becomes 24 bits per pixel): every
// index up to the palette's size takes its entry of the array.
void PaletteArrayToAlpha(TAlpha& alpha, TBitmap& image, const TTransparentArray& paletteAlpha);

// Where the transparency of an indexed image is marked by index, only the pixels of that index
// stay out of a merge, not those of another entry of the same colour: in the copy merged, the
// index takes a colour no other entry holds, which the merge then leaves out. Nothing, and no
// change, for any other transparency.
// `image`: the image that `copy` (its pixels, or a part of them) was made of.
std::optional<TColor> GiveIndexItsOwnColour(const TAlpha& alpha, TBitmap& copy);
std::optional<TColor> GiveIndexItsOwnColour(const TAlpha& alpha, const TBitmap& image, TBitmap& copy);
// The same for the index an answer names (its marks, or the first entry of the transparent
// colour): nothing, and no change, unless it names the pixels of an index of the indexed copy.
std::optional<TColor> GiveAnsweredIndexItsOwnColour(const TTransparentPixels& answer, TBitmap& copy);

// While alive, what the image's canvas paints is recorded in a channel that marks the pixels of
// one transparent index or colour one by one: the pixels painted become shown, except those whose
// value the painting left as it was, which keep their transparency, and those a paint in the hole
// colour (see the constructor) laid in it, which become transparent. A paint in another colour
// makes no hole, also where blending it with what was there (smoothed or faded drawing) leaves a
// pixel in the hole colour. An alpha channel (kept by KeepAlpha) lies over the colour pixels a
// drawing works on and is left as it is; on an indexed image the transparent index is a colour
// like the others, so painting with its colour makes a hole and painting over it fills one, while
// a colour merely near it takes another entry. What this costs follows what the drawing paints: only the pixels painted are kept and looked at
// again (see TPaintLog).
class TPaintKeeping {
 public:
  // `reserved`: the entry of an indexed image that stands for its transparency (see
  // TransparentEntryOf). `hole`: the transparent colour while a key channel holds marks: a pixel
  // a paint in it lays in it becomes transparent, as it would on the palette the marks belonged
  // to, where a colour merely near it takes another entry.
  // `counts`: the index count of an indexed image, to keep in step with the drawing (see
  // TPaintLog; none when null).
  TPaintKeeping(TBitmap& image, TAlpha& alpha, TReservedEntry reserved, std::optional<TColor> hole = std::nullopt,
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

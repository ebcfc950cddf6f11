// Transparency of single palette entries and single pixels kept exact where the colours alone
// cannot tell it: palette alpha flattened in the palette, an entry given a colour of its own, and
// a 24-bit image reduced for GIF with its transparent pixels on an entry no other pixel takes.
#pragma once

#include <optional>
#include <vector>

#include "imageprocs/transparency/alpha.h"
#include "platform/core/types.h"
#include "platform/graphics/bitmap.h"

namespace vl {

// Flattens palette transparency onto the background within the palette: entry i takes what
// CombineAlphaWithBackground makes of a pixel of its colour with alpha alphaOfIndex[i], so the
// image shows what the same picture with an alpha channel shows once flattened. The pixels keep
// their indexes; a bitmap without a palette is left alone.
void FlattenPaletteAlpha(TBitmap& indexed, const TTransparentArray& alphaOfIndex, TColor background);

// FlattenPaletteAlpha for GIF output, which has one transparent index: the pixels of every fully
// clear entry (alpha 0) then take the first fully clear entry that a pixel uses, whose index is
// the answer; -1 when no pixel is fully clear.
int FlattenPaletteAlphaKeepingClear(TBitmap& indexed, const TTransparentArray& alphaOfIndex, TColor background);

// Gives entry `index` of an indexed bitmap a colour that no other entry holds: its own when none
// does, else the nearest free colour. Answers that colour; nothing (and no change) for an index
// outside the palette.
std::optional<TColor> MakeEntryUnique(TBitmap& indexed, int index);

// Paints the pixels of a 24-bit image that the channel (of its size) marks 0 with the free
// colour nearest to `near`: one that no other pixel shows, so that colour alone tells them.
// Answers that colour; nothing changes and the answer is empty when the channel marks no pixel,
// no colour is free, or the image is not 24 bits or not the channel's size.
std::optional<TColor> PaintMarkedFree(TBitmap& image, const TBitmap& channel, TColor near);
// The same whether or not the channel marks a pixel: the free colour, and the marked pixels (if
// any) painted in it.
std::optional<TColor> PaintAnyMarkedFree(TBitmap& image, const TBitmap& channel, TColor near);

// Reduces an image to 8 bits (or 4 or 1) for GIF, the pixels that the channel (of the image's
// size) marks 0 on an entry of their own that no other pixel takes: it holds the free colour
// nearest to `near` (one that no other pixel shows), and the other pixels share the other 255
// entries (15, 1) as ReduceColoursKeeping shares them. Answers that entry's index. When the
// channel marks no pixel, or no colour is free, dest is what ReduceColours to the format makes of
// the image and the answer is -1.
int ReduceKeepingChannel(const TBitmap& image, const TBitmap& channel, TBitmap& dest, TColor near,
                         TPixelFormat pixelFormat = pf8bit);

// Puts the pixels of an indexed bitmap that the channel (of its size) marks 0 on one index that
// no other pixel takes, the palette as it is: the index they share, when they share one that no
// other pixel takes; else, of the entries no other pixel takes, the one nearest in colour to the
// first marked pixel (the first on a tie), or the lowest when no pixel is marked. When the marked
// pixels shared one entry, the chosen entry takes its colour, so that they keep the colour they
// showed. Answers that index. Nothing changes and the answer is -1 when the other pixels take every entry, or the
// bitmap is not indexed or not the channel's size.
int PlaceMarkedOnOwnIndex(TBitmap& indexed, const TBitmap& channel);

}  // namespace vl

namespace vl {

// A write that leaves a pixel's value unchanged leaves its transparency unchanged: of a key
// channel (0 transparent, 255 shown), only the pixels whose value differs between the two copies
// of `width` pixels of row y become shown. The copies start with the pixel at column `firstColumn`
// (0 or, below 8 bits per pixel, a column that starts a byte).
void ShowChangedPixels(const uint8_t* before, const uint8_t* after, TPixelFormat pf, int width, int y,
                       TBitmap& channel, int firstColumn = 0);

// The pixels of a rectangle of a bitmap as they were, so that afterwards a key channel shows those
// of them that a change gave another value (see ShowChangedPixels). What it keeps and compares is
// the rectangle (within the bitmap), not the bitmap: a change that reaches only part of an image
// costs that part.
class TKeptPixels {
 public:
  TKeptPixels(const TBitmap& image, const TRect& rect);
  // The bitmap, after the change: its size and format as they were.
  void ShowChanged(const TBitmap& image, TBitmap& channel) const;

 private:
  TPixelFormat pf_;
  int width_ = 0;
  int height_ = 0;
  int left_ = 0;  // a column that starts a byte
  int top_ = 0;
  int right_ = 0;
  int bottom_ = 0;
  size_t rowBytes_ = 0;
  std::vector<uint8_t> bytes_;
};

}  // namespace vl

namespace vl {

// A key channel stays two-level when a drawing that grades an alpha channel (smoothed text onto
// its alpha) has written into it: a pixel the drawing covered at least half becomes shown (255),
// as an indexed pixel takes the colour then; one covered less keeps what it was.
void SettleKeyChannel(const TBitmap& before, TBitmap& after);

}  // namespace vl

// The transparency model. An image (TImage) holds its pixels, a record (TAlpha: an alpha channel
// or marks) and two settings, the transparent colour and the palette transparency: each fact in
// one place. TransparentPixelsOf below is the one answer to which pixels are transparent and in
// which colour; the GIF frame, the PNG record, flattening and the merges are made from it. Edits
// carry the record by the rules of kept_transparency.h; a put of a setting's value changes nothing.
//
// An image's transparency is one of these, in this order of precedence:
// - palette alpha (TransparentPalette): an alpha per palette index of an indexed image;
// - an alpha channel (graded; or a key of a 16-bit colour a PNG named, whose pixels no 8-bit
//   colour tells);
// - marks: the pixels are marked one by one (see TAlpha::Marked), by a palette index or, where no
//   index can hold them, by a key channel. A file's transparent index marks its pixels, and
//   flattening settles as marks the pixels alpha left transparent. Geometry, colour edits and
//   depth changes move the marks with the pixels; drawing paints them away, or in the
//   transparent colour adds to them. They apply while Transparent is True, except the image's own
//   (TAlpha::MarksOwn), which apply whatever it says;
// - the transparent colour (Transparent and TransparentColor): at 24 bits the pixels of that
//   colour, on a palette the pixels of the first entry holding it;
// - none.
#pragma once

#include <optional>

#include "imageprocs/transparency/alpha.h"
#include "platform/core/types.h"
#include "platform/graphics/bitmap.h"

namespace vl {

struct TTransparentPixels {
  enum class TBy : uint8_t {
    None,
    Index,         // the pixels of palette index `index`
    Colour,        // the pixels of `colour` (24 bits)
    Channel,       // the pixels `channel` marks 0 (a key channel of marks or of a 16-bit colour)
    Alpha,         // an alpha channel, `channel`, graded
    PaletteAlpha,  // the alpha `array` gives each index
  };
  TBy by = TBy::None;
  int index = -1;
  // The transparent colour setting: whether it is on, and the colour (for Colour, the colour of
  // the transparent pixels).
  bool transparent = false;
  TColor colour = 0;
  const TBitmap* channel = nullptr;
  const TTransparentArray* array = nullptr;
  // The image's own alpha made them transparent (a key of a 16-bit colour, own marks, palette
  // alpha), whatever the transparent colour setting says.
  bool own = false;
  // A key channel of a 16-bit colour: its pixels show the background colour once flattened.
  bool underAlpha = false;
};

// The answer for an image with its transparency record, the transparent colour setting and the
// palette alpha (null while TransparentPalette is off); palette alpha applies to an indexed image
// alone.
TTransparentPixels TransparentPixelsOf(const TBitmap& image, const TAlpha& alpha, bool transparent, TColor colour,
                                       const TTransparentArray* paletteAlpha);

// What a GIF frame made of an image holds: its pixels (when other than the image's own), and the
// index of its transparent pixels in them (-1 when it has none). Alpha is flattened onto the
// background colour, as the exports flatten it: an alpha channel leaves transparent the pixels it
// did not show whole and laid in the transparent colour (with the setting on), palette alpha its
// fully clear entries (made one index); the pixels of a key channel go on an entry of their own;
// a 24-bit image with a transparent colour is reduced with that colour kept exact in an entry of
// its own.
struct TGifFrameTransparency {
  std::optional<TBitmap> changed;
  int transIndex = -1;
};
TGifFrameTransparency GifFrameTransparency(const TBitmap& image, const TAlpha& alpha, const TTransparentPixels& pixels,
                                           TColor background);

// The record a format that stores transparency (PNG) writes for the answer: none, the transparent
// index (kind ttGIF), the transparent colour (ttSingleRGB), an alpha channel (ttAlpha; a key
// channel goes out so too), or palette alpha (ttPalette).
void StoredTransparency(const TTransparentPixels& pixels, const TAlpha& alpha, TAlpha& stored);

}  // namespace vl

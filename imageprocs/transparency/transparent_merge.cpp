// The transparency of an image through merges and writes of its pixels: the pixels it shows of
// its own transparency stay out of a merge, and a merge or a write onto it keeps which of its
// pixels are transparent.
#include <optional>
#include <vector>

#include "imageprocs/transparency/kept_transparency.h"
#include "imageprocs/resize.h"
#include "imageprocs/transparency/transparent_keys.h"
#include "imageprocs/transparency/transparent_pixels.h"

namespace vl {

namespace {

// Whether another entry of an indexed image's palette holds the colour of entry `index`.
bool ColourRepeated(const TBitmap& indexed, int index) {
  const std::vector<TRGBQuad>& palette = indexed.Palette();
  if (!IsIndexed(indexed.PixelFormat()) || index < 0 || size_t(index) >= palette.size()) return false;
  const TColor colour = QuadToColor(palette[size_t(index)]);
  for (size_t i = 0; i < palette.size(); ++i)
    if (int(i) != index && QuadToColor(palette[i]) == colour) return true;
  return false;
}

}  // namespace

std::optional<TColor> GiveIndexItsOwnColour(const TAlpha& alpha, const TBitmap& image, TBitmap& copy) {
  if (MarkedIndex(alpha, image) < 0 || !IsIndexed(copy.PixelFormat())) return std::nullopt;
  return MakeEntryUnique(copy, alpha.TransparentIndex());
}

std::optional<TColor> GiveIndexItsOwnColour(const TAlpha& alpha, TBitmap& copy) {
  return GiveIndexItsOwnColour(alpha, copy, copy);
}

std::optional<TColor> GiveAnsweredIndexItsOwnColour(const TTransparentPixels& answer, TBitmap& copy) {
  if (answer.by != TTransparentPixels::TBy::Index || !IsIndexed(copy.PixelFormat())) return std::nullopt;
  return MakeEntryUnique(copy, answer.index);
}

void TImageTransparency::MergingOnto(const TRect& cover, const std::function<void()>& merge) {
  if (!KeyChannelOf(alpha, image)) return merge();
  // Only the pixels the merge can reach are kept and looked at again.
  const TKeptPixels before(image, cover);
  merge();
  before.ShowChanged(image, alpha.AlphaChannel());
}

void TImageTransparency::WritingRow(int row, const std::function<void()>& write) {
  if (!KeyChannelOf(alpha, image)) return write();
  const std::vector<uint8_t> before(image.ScanLine(row), image.ScanLine(row) + image.RowPixelBytes());
  write();
  ShowChangedPixels(before.data(), image.ScanLine(row), image.PixelFormat(), image.Width(), row, alpha.AlphaChannel());
}

std::optional<TBitmap> TImageTransparency::ApartForMerge(const TRect& read, const TTransparentPixels& answer,
                                                         TColor& leftOut) const {
  leftOut = colour;
  const TRect part = IntersectRect(read, Rect(0, 0, image.Width(), image.Height()));
  if (part.IsEmpty()) return std::nullopt;
  if (!MarksApply(alpha, transparent)) {
    // The colour decides: on a palette that holds it twice, only the entry the answer names (the
    // first) is transparent, as a GIF or PNG of the image shows it.
    if (answer.by != TTransparentPixels::TBy::Index || !ColourRepeated(image, answer.index)) return std::nullopt;
    TBitmap copy = CopyPart(image, part);
    const std::optional<TColor> own = GiveAnsweredIndexItsOwnColour(answer, copy);
    if (!own) return std::nullopt;
    leftOut = *own;
    return copy;
  }
  // Only the part the merge reads is copied. Where an index holds the marks, the copy's palette
  // gives it a colour no other entry holds; where a channel marks the pixels (beside an indexed
  // image with no index to spare, they go to 24 bits), they are painted in a colour no other
  // pixel of the part shows, which is all the merge compares it with.
  TBitmap copy = CopyPart(image, part);
  std::optional<TColor> own = GiveIndexItsOwnColour(alpha, image, copy);
  if (const TBitmap* key = KeyChannelOf(alpha, image); key && !own) {
    const TBitmap marks = CopyPart(*key, part);
    // A channel that marks no pixel of the image leaves its transparent colour to tell them.
    if (!MarksAnyPixel(marks) && !MarksAnyPixel(*key)) return std::nullopt;
    if (IsIndexed(copy.PixelFormat())) copy.SetPixelFormat(pf24bit);
    own = PaintAnyMarkedFree(copy, marks, colour);
  }
  if (!own) return std::nullopt;
  leftOut = *own;
  return copy;
}

}  // namespace vl

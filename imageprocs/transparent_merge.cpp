// The transparency of an image through merges and writes of its pixels: the pixels it shows of
// its own transparency stay out of a merge, and a merge or a write onto it keeps which of its
// pixels are transparent.
#include <optional>
#include <vector>

#include "imageprocs/kept_transparency.h"
#include "imageprocs/transparent_keys.h"

namespace vl {

std::optional<TColor> GiveIndexItsOwnColour(const TAlpha& alpha, TBitmap& copy) {
  if (alpha.TransparencyType() != ttGIF || !alpha.IndexDecides() || HoldsIndexChannel(alpha, copy) ||
      !IsIndexed(copy.PixelFormat()))
    return std::nullopt;
  return MakeEntryUnique(copy, alpha.TransparentIndex());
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

std::optional<TBitmap> TImageTransparency::ApartForMerge(TColor& leftOut) const {
  leftOut = colour;
  std::optional<TBitmap> copy;
  if (!transparent || alpha.TransparencyType() != ttGIF) return copy;
  copy.emplace(image);
  std::optional<TColor> own = GiveIndexItsOwnColour(alpha, *copy);
  if (const TBitmap* key = KeyChannelOf(alpha, image); key && !own) {
    // A channel beside an indexed image (one with no index to spare) marks the pixels of
    // colours others share: they are painted in a colour of their own at 24 bits.
    if (IsIndexed(copy->PixelFormat())) copy->SetPixelFormat(pf24bit);
    own = PaintMarkedFree(*copy, *key, colour);
  }
  if (own)
    leftOut = *own;
  else
    copy.reset();
  return copy;
}

}  // namespace vl

// The index count: how many pixels of an indexed image hold each palette index, kept beside the
// image so that asking which indexes are in use between edits (for a free entry to give a colour
// the palette lacks) costs no look at its pixels. A count is current for one state of its image,
// told by the image's edit number; asked after an edit it could not follow, it is counted again,
// once. The roads that keep it in step, each costing what it touches:
// - painting: the paint log counts each painted pixel's old index out and its new one in
//   (TPaintLog);
// - a row written (TImage::WriteRow): the row's old indexes out, its new ones in;
// - edits that change no index follow it as they are (TIndexCount::Follow): a palette that keeps
//   every pixel's index (TImage::SetColourMap; a colour edit of an indexed image that changes its
//   palette alone, TImage::EditColours) and a change of the transparency alone (the puts of
//   Transparent, TransparentColor, TransparentPalette and its array, ClearAlpha, a change of the
//   alpha channel's values, the end of marks).
// Any other edit leaves it behind, to be counted again when next asked.
#pragma once

#include <array>
#include <cstdint>

#include "platform/core/types.h"
#include "platform/graphics/bitmap.h"

namespace vl {

// How many pixels of an indexed bitmap hold each palette index.
using TIndexCounts = std::array<uint64_t, 256>;
TIndexCounts CountIndexes(const TBitmap& bitmap);
// Adds `step` (1, or -1 as an unsigned wrap) to the count of the index of each pixel a <= x < b of
// an indexed row.
void TallyIndexes(const uint8_t* row, TPixelFormat pf, int a, int b, uint64_t step, TIndexCounts& counts);

// The index count of one image, current at one of its edit numbers.
class TIndexCount {
 public:
  // The counts of the bitmap at edit `edit`, counted now unless they are current.
  const TIndexCounts& At(const TBitmap& bitmap, uint64_t edit);
  // An edit from `from` to `to` that changed no index: counts current before are current after.
  void Follow(uint64_t from, uint64_t to) {
    if (at_ == from) at_ = to;
  }
  // The counts to keep in step through an edit from `from` (the paint log, a row write): null
  // unless they are current then. Kept(to) says the edit kept them.
  TIndexCounts* Keeping(uint64_t from) { return at_ == from ? &counts_ : nullptr; }
  void Kept(uint64_t to) { at_ = to; }

 private:
  uint64_t at_ = UINT64_MAX;
  TIndexCounts counts_{};
};

}  // namespace vl

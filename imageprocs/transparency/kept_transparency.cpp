#include "imageprocs/transparency/kept_transparency.h"

#include <utility>

#include "imageprocs/colour_depth.h"
#include "imageprocs/merge.h"
#include "imageprocs/transparency/transparent_keys.h"

namespace vl {

TReservedEntry TransparentEntryOf(const TAlpha& alpha, const TBitmap& image, bool transparent, TColor colour) {
  if (!IsIndexed(image.PixelFormat())) return {};
  // Marks are kept whether or not they apply now: the transparent colour paints them, nothing
  // paints those of the image's own.
  if (const int index = MarkedIndex(alpha, image); index >= 0)
    return {index, alpha.MarksOwn() ? TReservedEntry::kNoColour : colour & 0xFFFFFF};
  if (!transparent || KeyChannelOf(alpha, image)) return {};
  return {FindColourIndex(image, colour)};
}

void TImageTransparency::KeepingTransparentPixels(const std::function<void()>& edit) {
  const bool held = HoldsMarksChannel(alpha, image);
  const int index = MarkedIndex(alpha, image);
  if (!held && index < 0) return edit();
  std::optional<TBitmap> pixels;
  if (!held) pixels = IndexChannel(image, uint8_t(index));
  edit();
  if (!pixels) {
    // The channel beside the pixels goes on marking them while the image has no palette.
    if (!IsIndexed(image.PixelFormat())) return;
    pixels = std::move(alpha.AlphaChannel());
  }
  TakeTransparentPixels(std::move(*pixels));
}

void TImageTransparency::TakeTransparentPixels(TBitmap channel) {
  const int index = PlaceMarkedOnOwnIndex(image, channel);
  if (index < 0) {
    // No index to spare (two colours of a black-and-white image, say), or no palette: the
    // channel marks them.
    HoldKeyChannel(alpha, std::move(channel));
    return;
  }
  // The index holds them again. The transparent colour setting stays as it is: the entry keeps
  // the colour the edit gave the pixels.
  MarkIndex(alpha, uint8_t(index), alpha.SingleTransColour(), alpha.MarksOwn());
  alpha.SetPaletteEntry(uint8_t(index), QuadToColor(image.Palette()[size_t(index)]));
}

TPaintKeeping::TPaintKeeping(TBitmap& image, TAlpha& alpha, TReservedEntry reserved, std::optional<TColor> hole,
                             TIndexCounts* counts)
    : image_(image), canvas_(image.Canvas()) {
  TBitmap* channel = KeyChannelOf(alpha, image) ? &alpha.AlphaChannel() : nullptr;
  if (!IsIndexed(image.PixelFormat())) counts = nullptr;
  if (channel || counts) {
    log_.emplace(channel, channel ? hole : std::nullopt, counts);
    // Every pixel a paint in the hole colour lays in it becomes transparent, also one that
    // showed it: the drawing marks the pixels painted by what painted them, which the log reads.
    record_.Channel = channel;
    record_.Log = &*log_;
  }
  if (reserved.index >= 0 && IsIndexed(image.PixelFormat())) record_.Reserved = reserved;
  if (!record_.Log && record_.Reserved.index < 0) return;
  canvas_.SetPaintRecord(&record_);
  held_ = true;
}

bool TPaintKeeping::Finish() {
  if (!held_) return false;
  held_ = false;
  canvas_.SetPaintRecord(nullptr);
  // Of the pixels painted, those whose value stayed take back their mark, and those a paint in
  // the transparent colour laid in it become transparent (see TPaintLog).
  return log_ && log_->Settle(image_);
}

TPaintKeeping::~TPaintKeeping() { Finish(); }

void MarkLaidInColour(const TBitmap& flattened, TBitmap& channel, TColor colour) {
  const TPixelFormat pf = flattened.PixelFormat();
  const uint32_t wanted = colour & 0xFFFFFF;
  const uint8_t red = GetRValue(colour), green = GetGValue(colour), blue = GetBValue(colour);
  for (int y = 0; y < flattened.Height(); ++y) {
    const uint8_t* p = flattened.ScanLine(y);
    uint8_t* a = channel.ScanLine(y);
    for (int x = 0; x < flattened.Width(); ++x) {
      bool laid;
      if (pf == pf24bit)
        laid = p[3 * x] == blue && p[3 * x + 1] == green && p[3 * x + 2] == red;
      else
        laid = ColourOfValue(PixelValue(p, x, pf), pf, flattened.Palette()) == wanted;
      a[x] = a[x] < 255 && laid ? 0 : 255;
    }
  }
}

void TImageTransparency::FlattenKeepingTransparentPixels(TColor background) {
  const bool key = alpha.KeyChannel();
  CombineAlphaWithBackground(image, alpha, background);
  TBitmap marks = std::move(alpha.AlphaChannel());
  if (!key) MarkLaidInColour(image, marks, colour);
  // A key of a 16-bit colour is the image's own while the setting is off.
  MarkByChannel(alpha, std::move(marks), colour, key && !transparent);
}

void TImageTransparency::FlattenPaletteAlphaKeepingClear(TColor background, const TTransparentArray& paletteAlpha) {
  const int clear = vl::FlattenPaletteAlphaKeepingClear(image, paletteAlpha, background);
  alpha.Reset();
  if (clear >= 0) MarkIndex(alpha, uint8_t(clear), QuadToColor(image.Palette()[size_t(clear)]), true);
}

}  // namespace vl

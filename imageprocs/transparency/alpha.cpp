/*
 * Implements the transparency record and the free functions that manage its marks and key
 * channels. One 8-bit grey bitmap, FAlphaChannel, serves either as a per-pixel alpha channel
 * (ttAlpha) or as a key channel of marks, and FKeyChannel says which. Only HoldKeyChannel and
 * DropKeyChannel write that flag, and they swap the channel with it. MarkIndex, MarkByChannel and
 * EndMarks build on those two. KeepIndexAsChannel turns index marks into a key channel, so they
 * survive the image leaving its palette.
 */
#include "imageprocs/transparency/alpha.h"

#include <algorithm>
#include <cstring>

#include "imageprocs/colour_depth.h"
#include "imageprocs/messages.h"
#include "imageprocs/resize.h"
#include "imageprocs/rotate.h"
#include "platform/core/exceptions.h"

namespace vl {

TBitmap GreyChannel(int width, int height, uint8_t value) {
  TBitmap channel(width, height, pf8bit);
  channel.SetColorTable(GreyPalette());
  // The fill covers Stride bytes per row, row padding included; an empty bitmap has no bytes and
  // is skipped.
  if (!channel.Empty()) std::memset(channel.Bits(), value, channel.Stride() * size_t(height));
  return channel;
}

TAlpha::TAlpha() { InitDefaults(); }

void TAlpha::InitDefaults() {
  FAlphaChannel = GreyChannel(0, 0, 255);
  FTransparencyType = ttNone;
  FHasSingleTransparency = false;
  FSingleTransColour = 0;
  FPalette.fill(0);
  // Entries start at 255, so every palette index counts as opaque until a file gives its alpha.
  FTransparentArray.fill(255);
  FArraySize = 0;
  FGrey = FRed = FGreen = FBlue = 0;
  FTransparentIndex = 0;
  FMarked = false;
  FMarksOwn = false;
  FKeyChannel = false;
}

void TAlpha::Reset() { InitDefaults(); }

void TAlpha::Assign(const TAlpha& source) {
  // Every field is a value, the channel included: the plain copy is the whole copy.
  if (&source != this) *this = source;
}

void TAlpha::SetTransparentArray(const TTransparentArray& transparentArray) {
  FTransparentArray = transparentArray;
  // Scans from the top so the first non-255 entry found is the last one: entries 3 and 10 below
  // 255 give ArraySize 11. With all 255 the loop ends and ArraySize is left unchanged.
  for (int i = 255; i >= 0; --i)
    if (FTransparentArray[i] != 255) {
      FArraySize = uint16_t(i + 1);
      return;
    }
}

void TAlpha::FindPaletteTransparency() {
  if (FArraySize == 0) return;
  FTransparentIndex = 0;
  bool zeroFound = false;
  bool mixed = false;
  // ArraySize is 16 bits and may exceed 256, so the scan is clamped to the array's length.
  const int n = std::min<int>(FArraySize, int(FTransparentArray.size()));
  // The first 0 is remembered, and a later 0 or any value between 1 and 254 ends the scan as
  // mixed. Over ArraySize 3, {255, 0, 255} gives ttGIF at index 1, while {0, 128} gives ttPalette.
  for (int i = 0; i < n && !mixed; ++i) {
    const uint8_t alpha = FTransparentArray[i];
    if (alpha == 255) continue;
    if (alpha == 0 && !zeroFound) {
      zeroFound = true;
      FTransparentIndex = uint8_t(i);
    } else {
      mixed = true;
    }
  }
  if (mixed) {
    FTransparencyType = ttPalette;
    FHasSingleTransparency = false;
  } else if (zeroFound) {
    FTransparencyType = ttGIF;
    FHasSingleTransparency = true;
    FSingleTransColour = FPalette[FTransparentIndex];
  }
}

uint8_t TAlpha::GetAlphaPixel(int x, int y) const {
  // The check runs before the row is indexed, so out-of-range coordinates never touch memory.
  enforce<EInvalidGraphic>(x >= 0 && x < Width() && y >= 0 && y < Height(), msg::kPixelCoordinateOutOfRange);
  return FAlphaChannel.ScanLine(y)[x];
}

void TAlpha::SetAlphaPixel(int x, int y, uint8_t value) {
  enforce<EInvalidGraphic>(x >= 0 && x < Width() && y >= 0 && y < Height(), msg::kPixelCoordinateOutOfRange);
  FAlphaChannel.ScanLine(y)[x] = value;
}

void TAlpha::Crop(int x1, int y1, int x2, int y2, uint8_t extraAlphaValue) {
  // 64-bit bounds keep max minus min from overflowing an int. With x1 = 10 and x2 = 2 the new
  // channel spans columns 2 .. 9, which is 8 wide.
  const int64_t left = std::min(x1, x2), right = std::max(x1, x2);
  const int64_t top = std::min(y1, y2), bottom = std::max(y1, y2);
  // Sides wider than an int are refused here with the bitmap's own error.
  CheckBitmapSize(right - left, bottom - top, pf8bit);
  TBitmap fresh = GreyChannel(int(right - left), int(bottom - top), extraAlphaValue);
  // Only the overlap with the old channel is copied. Cropping columns -5 .. 4 of a 3-wide channel
  // makes a fresh channel 9 wide, and old columns 0 .. 2 land at offsets 5 .. 7.
  const int64_t fromX = std::max<int64_t>(left, 0), toX = std::min<int64_t>(right, Width());
  for (int64_t y = std::max<int64_t>(top, 0); y < std::min<int64_t>(bottom, Height()) && fromX < toX; ++y)
    std::memcpy(fresh.ScanLine(int(y - top)) + (fromX - left), FAlphaChannel.ScanLine(int(y)) + fromX,
                size_t(toX - fromX));
  FAlphaChannel = std::move(fresh);
}

void TAlpha::Resize(int width, int height) {
  TBitmap scaled;
  // With resample false the 8-bit format survives scaling, so no grey conversion is needed.
  ResizeBitmap(width, height, scaled, FAlphaChannel, false, 0);
  FAlphaChannel = std::move(scaled);
}

void TAlpha::Resize(int width, int height, bool resample, uint8_t filterType) {
  // Worked on a 24-bit copy, so a failure leaves the channel as it was.
  TBitmap work(FAlphaChannel);
  work.SetPixelFormat(pf24bit);
  TBitmap scaled;
  ResizeBitmap(width, height, scaled, work, resample, filterType);
  // Three equal components average back to the same value: grey input stays exact.
  ConvertToGreyscale(scaled, FAlphaChannel);
}

void TAlpha::Rotate(float angle, uint8_t extraAlphaValue) {
  // The grey palette holds the background at index extraAlphaValue.
  RotateBitmap(FAlphaChannel, angle, false, RGBColor(extraAlphaValue, extraAlphaValue, extraAlphaValue));
}

void TAlpha::FlipX() { FlipBitmapX(FAlphaChannel); }

void TAlpha::FlipY() { FlipBitmapY(FAlphaChannel); }

void TAlpha::OpaqueTop(int rows) {
  if (FTransparencyType != ttAlpha) return;
  OpaqueRect(0, 0, Width(), rows);
}

void TAlpha::OpaqueRect(int x1, int y1, int x2, int y2) {
  if (FTransparencyType != ttAlpha) return;
  // The rectangle is clamped to the channel, and an empty or inverted one leaves every row
  // untouched.
  const int left = std::max(x1, 0), right = std::min(x2, Width());
  const int top = std::max(y1, 0), bottom = std::min(y2, Height());
  for (int y = top; y < bottom && left < right; ++y) std::memset(FAlphaChannel.ScanLine(y) + left, 255, size_t(right - left));
}

int TransparentIndexOf(const TAlpha& alpha, const TBitmap& bitmap, TColor colour) {
  if (!IsIndexed(bitmap.PixelFormat())) return -1;
  // A marked index wins over the colour search, since the palette may hold the same colour at an
  // index that shows it.
  if (const int index = MarkedIndex(alpha, bitmap); index >= 0) return index;
  return FindColourIndex(bitmap, colour);
}

namespace {

bool KeyChannelFits(const TAlpha& alpha, const TBitmap& image) {
  const TBitmap& channel = alpha.AlphaChannel();
  return alpha.KeyChannel() && !image.Empty() && channel.PixelFormat() == pf8bit && channel.Width() == image.Width() &&
         channel.Height() == image.Height();
}

}  // namespace

void HoldKeyChannel(TAlpha& alpha, TBitmap&& channel) {
  // The caller's bitmap is moved from; whatever channel was held before is discarded.
  alpha.FAlphaChannel = std::move(channel);
  alpha.FKeyChannel = true;
}

void DropKeyChannel(TAlpha& alpha) {
  if (!alpha.FKeyChannel) return;
  // A 0 x 0 channel replaces the key, so any fit check against a non-empty image then fails.
  alpha.FAlphaChannel = GreyChannel(0, 0, 255);
  alpha.FKeyChannel = false;
}

void MarkIndex(TAlpha& alpha, uint8_t index, TColor colour, bool own) {
  // The key channel goes first, because MarkedIndex answers only while no key channel is held.
  DropKeyChannel(alpha);
  alpha.SetTransparencyType(ttGIF);
  alpha.SetHasSingleTransparency(true);
  alpha.SetSingleTransColour(colour);
  alpha.SetTransparentIndex(index);
  alpha.SetMarked(true);
  alpha.SetMarksOwn(own);
}

void MarkByChannel(TAlpha& alpha, TBitmap&& channel, TColor colour, bool own) {
  // Reset comes first and HoldKeyChannel last, since Reset would otherwise clear the channel and
  // the flag just set.
  alpha.Reset();
  alpha.SetTransparencyType(ttGIF);
  alpha.SetHasSingleTransparency(true);
  alpha.SetSingleTransColour(colour);
  alpha.SetMarked(true);
  alpha.SetMarksOwn(own);
  HoldKeyChannel(alpha, std::move(channel));
}

void EndMarks(TAlpha& alpha) {
  // Only marks drop the channel, so a ttAlpha key channel on an unmarked companion stays.
  if (alpha.Marked()) DropKeyChannel(alpha);
  alpha.SetMarked(false);
  alpha.SetMarksOwn(false);
}

bool HoldsMarksChannel(const TAlpha& alpha, const TBitmap& image) {
  return alpha.TransparencyType() == ttGIF && alpha.Marked() && KeyChannelFits(alpha, image);
}

int MarkedIndex(const TAlpha& alpha, const TBitmap& image) {
  const bool byIndex = alpha.TransparencyType() == ttGIF && alpha.Marked() && !alpha.KeyChannel() &&
                       IsIndexed(image.PixelFormat()) && alpha.TransparentIndex() < image.Palette().size();
  return byIndex ? alpha.TransparentIndex() : -1;
}

const TBitmap* KeyChannelOf(const TAlpha& alpha, const TBitmap& image) {
  const TTransparencyType kind = alpha.TransparencyType();
  // A key channel is handed out for a ttAlpha key or for a ttGIF marks channel, each only when its
  // size matches the image.
  if ((kind == ttAlpha && KeyChannelFits(alpha, image)) || HoldsMarksChannel(alpha, image))
    return &alpha.AlphaChannel();
  return nullptr;
}

bool ChannelFits(const TAlpha& alpha, const TBitmap& image) {
  const TBitmap& channel = alpha.AlphaChannel();
  return alpha.TransparencyType() == ttAlpha && channel.PixelFormat() == pf8bit &&
         channel.Width() == image.Width() && channel.Height() == image.Height();
}

bool MarksAnyPixel(const TBitmap& channel) {
  if (channel.PixelFormat() != pf8bit) return false;
  for (int y = 0; y < channel.Height(); ++y) {
    const uint8_t* a = channel.ScanLine(y);
    // Each row is searched only across Width bytes, so padding bytes past the row's end are never
    // read.
    if (std::find(a, a + channel.Width(), uint8_t(0)) != a + channel.Width()) return true;
  }
  return false;
}

TBitmap IndexChannel(const TBitmap& indexed, uint8_t index) {
  // Every pixel starts opaque, and only the pixels holding the index are set to 0.
  TBitmap channel = GreyChannel(indexed.Width(), indexed.Height(), 255);
  const TPixelFormat pf = indexed.PixelFormat();
  for (int y = 0; y < indexed.Height(); ++y) {
    const uint8_t* row = indexed.ScanLine(y);
    uint8_t* a = channel.ScanLine(y);
    for (int x = 0; x < indexed.Width(); ++x)
      if (GetPixelIndex(row, x, pf) == index) a[x] = 0;
  }
  return channel;
}

void KeepIndexAsChannel(TAlpha& alpha, const TBitmap& indexed) {
  // A channel held already is what marks, whatever index its pixels have.
  if (MarkedIndex(alpha, indexed) < 0) return;
  // The channel is built from the index before HoldKeyChannel sets the flag, while
  // TransparentIndex still names the marked pixels.
  HoldKeyChannel(alpha, IndexChannel(indexed, alpha.TransparentIndex()));
}

}  // namespace vl

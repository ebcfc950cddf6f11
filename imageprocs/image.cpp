#include "imageprocs/image.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "imageprocs/nv_bitmap.h"
#include "imageprocs/resize.h"
#include "imageprocs/transparent_keys.h"
#include "imageprocs/two_level.h"

namespace vl {

bool TImage::HasAlphaChannel() const {
  const TTransparencyType kind = alpha_.TransparencyType();
  return kind == ttPalette || kind == ttAlpha;
}

TBitmap& TImage::Edit() {
  ++edits_;
  return pixels_;
}

TAlpha& TImage::EditAlpha() {
  ++edits_;
  return alpha_;
}

TImageTransparency TImage::Transparency() {
  ++edits_;
  return {pixels_, alpha_, transparent_, colour_};
}

void TImage::EditColours(const std::function<void(TBitmap&)>& edit) {
  Transparency().KeepingTransparentPixels([&] { edit(pixels_); });
}

void TImage::SetColourMap(const TColourMap& map, int sizeField) {
  const int deciding = DecidingIndex();
  const bool counted = census_.at == edits_;
  ++edits_;
  vl::SetColourMap(pixels_, map, sizeField);
  if (deciding >= 0) Transparency().NameTransparentIndex(deciding);
  // Every pixel kept its index.
  if (counted) census_.at = edits_;
}

void TImage::WriteRow(int row, std::span<const uint8_t> bytes) {
  const size_t count = std::min(bytes.size(), pixels_.RowPixelBytes());
  if (std::memcmp(pixels_.ScanLine(row), bytes.data(), count) == 0) return;
  // A count of the indexes that is current follows the row: its old indexes out, its new ones in.
  const TPixelFormat pf = pixels_.PixelFormat();
  const bool counted = IsIndexed(pf) && census_.at == edits_;
  if (counted) TallyIndexes(pixels_.ScanLine(row), pf, 0, pixels_.Width(), ~uint64_t(0), census_.counts);
  Transparency().WritingRow(row, [&] { std::memcpy(pixels_.ScanLine(row), bytes.data(), count); });
  if (!counted) return;
  TallyIndexes(pixels_.ScanLine(row), pf, 0, pixels_.Width(), 1, census_.counts);
  census_.at = edits_;
}

void TImage::Paint(const std::function<void(TBitmap&)>& draw, bool at24Bits) {
  // A count of the indexes that is current is kept in step with a drawing that keeps the palette.
  const TPixelFormat format = pixels_.PixelFormat();
  const bool counted = !at24Bits && IsIndexed(format) && census_.at == edits_;
  ++edits_;
  if (at24Bits) vl::KeepIndexAsChannel(alpha_, pixels_);
  // The pixels of a file's index that a channel marks: its colour still makes holes.
  const bool index = transparent_ && alpha_.TransparencyType() == ttGIF;
  TPaintKeeping painting(pixels_, alpha_, TransparentEntry(), index ? std::optional<TColor>(colour_) : std::nullopt,
                         counted ? &census_.counts : nullptr);
  draw(pixels_);
  if (painting.Finish() && counted && pixels_.PixelFormat() == format) census_.at = edits_;
}

std::bitset<256> TImage::IndexesInUse() const {
  std::bitset<256> used;
  if (!IsIndexed(pixels_.PixelFormat())) return used;
  if (census_.at != edits_) {
    census_.counts = CountIndexes(pixels_);
    census_.at = edits_;
  }
  for (size_t i = 0; i < 256; ++i) used[i] = census_.counts[i] != 0;
  return used;
}

void TImage::ToTrueColour() {
  ++edits_;
  vl::KeepIndexAsChannel(alpha_, pixels_);
  pixels_.SetPixelFormat(pf24bit);
}

void TImage::Resize(int width, int height, bool resample, uint8_t kernel) {
  TImageTransparency transparency = Transparency();
  // Resampling leaves the palette: the pixels of a file's transparent index go on as a channel.
  if (resample) transparency.KeepIndexAsChannel();
  const TMovingChannel moving = transparency.Moving();
  if (resample && moving == TMovingChannel::None) {
    // Into itself: a 24-bit image that shrinks does so within its own pixel block, with no
    // second frame (a failure leaves it as it was).
    ResizeBitmap(width, height, pixels_, pixels_, true, kernel);
    return;
  }
  TBitmap work;
  ResizeBitmap(width, height, work, pixels_, resample, kernel);
  transparency.ResizeChannel(moving, width, height, resample, kernel);
  pixels_ = std::move(work);
}

void TImage::Replace(TBitmap&& pixels) {
  ++edits_;
  pixels_ = std::move(pixels);
}

void TImage::ReplaceAll(TBitmap&& pixels) {
  ++edits_;
  pixels_ = std::move(pixels);
  alpha_.Reset();
  if (paletteByFile_) EndPaletteTransparency();
}

void TImage::TakeRead(TBitmap&& pixels, const TAlpha& alpha) {
  ++edits_;
  pixels_ = std::move(pixels);
  alpha_.Assign(alpha);
}

void TImage::TakeReadColour(bool transparent, TColor colour) {
  ++edits_;
  // A file without a transparent colour leaves a palette transparency the script set as it was;
  // one with a colour turns it off, as the script's own colour would.
  if (!transparent) {
    transparent_ = false;
    return;
  }
  TurnOn(TSetting::Colour);
  colour_ = colour;
}

void TImage::TakeReadPaletteAlpha(const TAlpha& alpha) {
  ++edits_;
  TakePaletteAlpha(alpha);
}

void TImage::TakePaletteAlpha(const TAlpha& from) {
  TurnOn(TSetting::Palette);
  paletteByFile_ = true;
  for (int i = 0; i < std::min<int>(from.ArraySize(), 256); ++i)
    paletteArray_[size_t(i)] = from.GetTransparentArrayEntry(uint8_t(i));
  alpha_.SetTransparentArray(TAlpha().TransparentArray());
  alpha_.SetArraySize(0);
}

TAlpha TImage::AlphaWithPaletteArray() const {
  TAlpha alpha(alpha_);
  alpha.SetTransparentArray(paletteArray_);
  return alpha;
}

void TImage::TakeTransparentIndex(uint8_t index, std::span<const TRGBQuad> palette) {
  ++edits_;
  alpha_.SetTransparencyType(ttGIF);
  alpha_.SetHasSingleTransparency(true);
  alpha_.SetSingleTransColour(colour_);
  alpha_.SetTransparentIndex(index);
  alpha_.SetIndexDecides(true);
  for (size_t i = 0; i < palette.size() && i < 256; ++i) alpha_.SetPaletteEntry(uint8_t(i), QuadToColor(palette[i]));
}

void TImage::AlphaToStore(TAlpha& stored) const {
  const TBitmap* key = alpha_.TransparencyType() == ttGIF ? KeyChannelOf(alpha_, pixels_) : nullptr;
  if (!key) return stored.Assign(alpha_);
  stored.Reset();
  stored.AlphaChannel() = *key;
  stored.SetTransparencyType(ttAlpha);
}

bool TImage::WithAlphaChannel(const std::function<void(const TBitmap&)>& use) const {
  if (!HasAlphaChannel()) return false;
  if (alpha_.TransparencyType() == ttAlpha) {
    if (alpha_.AlphaChannel().Empty()) return false;
    use(alpha_.AlphaChannel());
    return true;
  }
  // Palette alpha has no channel until one is built: built on copies, as ToAlphaChannel would.
  TAlpha alpha(alpha_);
  TBitmap image(pixels_);
  PaletteArrayToAlpha(alpha, image, paletteArray_);
  if (alpha.TransparencyType() != ttAlpha || alpha.AlphaChannel().Empty()) return false;
  use(alpha.AlphaChannel());
  return true;
}

void TImage::SetTransparent(bool value) {
  ++edits_;
  if (value)
    TurnOn(TSetting::Colour);
  else
    transparent_ = false;
  alpha_.SetTransparencyType(value ? ttGIF : ttNone);
}

void TImage::SetTransparentColour(TColor colour) {
  ++edits_;
  colour_ = colour;
  vl::StopIndexDeciding(alpha_);
}

void TImage::SetPaletteTransparency(bool value) {
  ++edits_;
  paletteByFile_ = false;
  if (value) {
    TurnOn(TSetting::Palette);
    alpha_.SetTransparencyType(ttPalette);
  } else {
    EndPaletteTransparency();
    // The channel's bytes stay; they no longer count.
    alpha_.SetTransparencyType(ttNone);
  }
}

void TImage::SetPaletteArrayEntry(int index, uint8_t value) {
  uint8_t& entry = paletteArray_.at(size_t(index));
  if (entry == value) return;
  entry = value;
  // Off, the array gives nothing yet: turning it on counts then.
  if (paletteTransparent_) ++edits_;
}

void TImage::StopIndexDeciding() {
  ++edits_;
  vl::StopIndexDeciding(alpha_);
}

void TImage::NewAlphaChannel(uint8_t value) {
  ++edits_;
  TAlpha fresh;
  fresh.AlphaChannel() = GreyChannel(pixels_.Width(), pixels_.Height(), value);
  fresh.SetTransparencyType(ttAlpha);
  alpha_ = std::move(fresh);
}

void TImage::UseAsAlphaChannel(TBitmap&& grey) {
  ++edits_;
  // The other fields of the transparency stay as they were; the channel is the script's, no
  // key of one colour or index.
  alpha_.AlphaChannel() = std::move(grey);
  alpha_.SetTransparencyType(ttAlpha);
  alpha_.SetKeyChannel(false);
}

void TImage::ClearAlpha() {
  ++edits_;
  alpha_.Reset();
  EndPaletteTransparency();
}

void TImage::TakeDrawnThroughAlpha(int left, int top, TBitmap&& pixels, TBitmap&& channel) {
  ++edits_;
  const TRect part = Rect(left, top, left + pixels.Width(), top + pixels.Height());
  TBitmap& own = alpha_.AlphaChannel();
  if (KeyChannelOf(alpha_, pixels_)) SettleKeyChannel(CopyPart(own, part), channel);
  PastePart(pixels_, left, top, pixels);
  PastePart(own, left, top, channel);
}

void TImage::CombineAlphaWithBackground(TColor background) {
  // Palette alpha blends as every flattening blends it.
  Transparency().Flatten(background, paletteArray_);
  alpha_.Reset();
  EndPaletteTransparency();
}

void TImage::ConvertToBlackAndWhite(bool throughStandardColours) {
  StopIndexDeciding();
  if (pixels_.PixelFormat() == pf1bit && !throughStandardColours) {
    // Two colours already: the general-purpose bitmap puts them in order (a small image).
    TnvBitmap copy;
    copy.Assign(pixels_);
    copy.Convert(cfMonoBW, coMonoSpec, 127);
    pixels_ = std::move(copy);
  } else {
    // Made from the image a row at a time, without a copy of it (a large image is written as
    // Group 4 TIFF through here).
    pixels_ = BlackAndWhiteAt(pixels_, 127, throughStandardColours);
  }
}

void TImage::Flatten(TColor background) {
  const TTransparencyType kind = alpha_.TransparencyType();
  if (kind != ttAlpha && kind != ttPalette) return;
  if (kind == ttAlpha && transparent_ && ChannelFits(alpha_, pixels_))
    return Transparency().FlattenKeepingTransparentPixels(background);
  Transparency().Flatten(background, paletteArray_);
  // The palette now shows what its alpha gave: no output applies that alpha again.
  if (kind == ttPalette) EndPaletteTransparency();
}

void TImage::FlattenUnlessKept(bool keepAlpha, TColor background) {
  if (alpha_.TransparencyType() == ttAlpha && keepAlpha) return;
  Flatten(background);
}

}  // namespace vl

#include "imageprocs/image.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "imageprocs/nv_bitmap.h"
#include "imageprocs/resize.h"
#include "imageprocs/transparency/transparent_keys.h"
#include "imageprocs/two_level.h"

namespace vl {

bool TImage::PaletteAlphaApplies() const {
  return palette_ != TPaletteOrigin::Off && IsIndexed(pixels_.PixelFormat()) && !pixels_.Empty();
}

bool TImage::HasAlphaChannel() const { return PaletteAlphaApplies() || alpha_.TransparencyType() == ttAlpha; }

TBitmap& TImage::Edit() {
  ++edits_;
  return pixels_;
}

TAlpha& TImage::EditAlpha() {
  EditKeepingIndexes();
  return alpha_;
}

void TImage::EditKeepingIndexes() {
  const uint64_t from = edits_++;
  indexCount_.Follow(from, edits_);
}

TImageTransparency TImage::Transparency() {
  ++edits_;
  return {pixels_, alpha_, transparent_, colour_};
}

void TImage::EditColours(const std::function<void(TBitmap&)>& edit, bool keepsIndexes) {
  const uint64_t from = edits_;
  const TPixelFormat format = pixels_.PixelFormat();
  Transparency().KeepingTransparentPixels([&] { edit(pixels_); });
  // A palette edit moves no pixel: the marked ones stay on the index they share.
  if (keepsIndexes && IsIndexed(format) && pixels_.PixelFormat() == format) indexCount_.Follow(from, edits_);
}

void TImage::SetColourMap(const TColourMap& map, int sizeField) {
  EditKeepingIndexes();
  // Every pixel keeps its index, the marked ones theirs.
  vl::SetColourMap(pixels_, map, sizeField);
}

void TImage::WriteRow(int row, std::span<const uint8_t> bytes) {
  const size_t count = std::min(bytes.size(), pixels_.RowPixelBytes());
  if (std::memcmp(pixels_.ScanLine(row), bytes.data(), count) == 0) return;
  // A count of the indexes that is current follows the row: its old indexes out, its new ones in.
  const TPixelFormat pf = pixels_.PixelFormat();
  TIndexCounts* counts = IsIndexed(pf) ? indexCount_.Keeping(edits_) : nullptr;
  if (counts) TallyIndexes(pixels_.ScanLine(row), pf, 0, pixels_.Width(), ~uint64_t(0), *counts);
  Transparency().WritingRow(row, [&] { std::memcpy(pixels_.ScanLine(row), bytes.data(), count); });
  if (!counts) return;
  TallyIndexes(pixels_.ScanLine(row), pf, 0, pixels_.Width(), 1, *counts);
  indexCount_.Kept(edits_);
}

void TImage::Paint(const std::function<void(TBitmap&)>& draw, bool at24Bits) {
  // A count of the indexes that is current is kept in step with a drawing that keeps the palette.
  const TPixelFormat format = pixels_.PixelFormat();
  TIndexCounts* counts = !at24Bits && IsIndexed(format) ? indexCount_.Keeping(edits_) : nullptr;
  ++edits_;
  if (at24Bits) vl::KeepIndexAsChannel(alpha_, pixels_);
  // Marks held in a key channel: the transparent colour still makes holes, as on the palette the
  // marks belonged to; nothing makes holes among the image's own.
  const bool holes = alpha_.Marked() && !alpha_.MarksOwn() && alpha_.TransparencyType() == ttGIF;
  TPaintKeeping painting(pixels_, alpha_, TransparentEntry(), holes ? std::optional<TColor>(colour_) : std::nullopt,
                         counts);
  draw(pixels_);
  if (painting.Finish() && counts && pixels_.PixelFormat() == format) indexCount_.Kept(edits_);
}

std::bitset<256> TImage::IndexesInUse() const {
  std::bitset<256> used;
  if (!IsIndexed(pixels_.PixelFormat())) return used;
  const TIndexCounts& counts = indexCount_.At(pixels_, edits_);
  for (size_t i = 0; i < 256; ++i) used[i] = counts[i] != 0;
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
  if (palette_ == TPaletteOrigin::File) palette_ = TPaletteOrigin::Off;
}

void TImage::TakeRead(TBitmap&& pixels, const TAlpha& alpha) {
  ++edits_;
  pixels_ = std::move(pixels);
  alpha_.Assign(alpha);
  // A file's palette alpha is taken by TakeReadPaletteAlpha, into the array.
  if (alpha_.TransparencyType() == ttPalette) alpha_.SetTransparencyType(ttNone);
  // A file's own alpha channel takes the place of the script's palette transparency, as its
  // transparent colour does (TakeReadColour): on an indexed image (a grey PNG with a 16-bit key)
  // the two would otherwise both claim the pixels.
  if (alpha_.TransparencyType() == ttAlpha) palette_ = TPaletteOrigin::Off;
}

void TImage::TakeReadColour(bool transparent, TColor colour) {
  ++edits_;
  // A file without a transparent colour leaves a palette transparency the script set as it was;
  // one with a colour turns it off, as the script's own colour would.
  if (!transparent) {
    transparent_ = false;
    return;
  }
  TurnOnColour();
  colour_ = colour;
}

void TImage::TakeReadPaletteAlpha(const TAlpha& alpha) {
  ++edits_;
  TakePaletteAlpha(alpha);
}

void TImage::TakePaletteAlpha(const TAlpha& from) {
  transparent_ = false;
  palette_ = TPaletteOrigin::File;
  for (int i = 0; i < std::min<int>(from.ArraySize(), 256); ++i)
    paletteArray_[size_t(i)] = from.GetTransparentArrayEntry(uint8_t(i));
  alpha_.SetTransparentArray(TAlpha().TransparentArray());
  alpha_.SetArraySize(0);
  if (alpha_.TransparencyType() == ttPalette) alpha_.SetTransparencyType(ttNone);
}

TAlpha TImage::AlphaWithPaletteArray() const {
  TAlpha alpha(alpha_);
  if (!PaletteAlphaApplies()) return alpha;
  alpha.SetTransparentArray(paletteArray_);
  alpha.SetTransparencyType(ttPalette);
  return alpha;
}

void TImage::ToAlphaChannel() { Transparency().ToAlphaChannel(AppliedPaletteArray()); }

void TImage::TakeTransparentIndex(uint8_t index, std::span<const TRGBQuad> palette) {
  ++edits_;
  MarkIndex(alpha_, index, colour_);
  for (size_t i = 0; i < palette.size() && i < 256; ++i) alpha_.SetPaletteEntry(uint8_t(i), QuadToColor(palette[i]));
}

bool TImage::WithAlphaChannel(const std::function<void(const TBitmap&)>& use) const {
  if (!HasAlphaChannel()) return false;
  if (!PaletteAlphaApplies()) {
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
  const bool channel = alpha_.TransparencyType() == ttAlpha;
  if (value == transparent_ && !channel && !PaletteTransparent()) return;
  EditKeepingIndexes();
  // Either value ends an alpha channel (it no longer counts) and the palette transparency.
  if (channel) {
    DropKeyChannel(alpha_);
    alpha_.SetTransparencyType(ttNone);
  }
  palette_ = TPaletteOrigin::Off;
  // The image's own marks came of its alpha, which the setting now replaces; the others are the
  // setting's, and apply again when it is turned on again.
  if (value != transparent_ && alpha_.MarksOwn()) EndMarks();
  transparent_ = value;
  if (!alpha_.Marked()) alpha_.SetTransparencyType(value ? ttGIF : ttNone);
}

void TImage::SetTransparentColour(TColor colour) {
  colour &= 0xFFFFFF;
  if (colour == colour_) return;
  EditKeepingIndexes();
  colour_ = colour;
  // A new colour decides from now on, not the marks the setting had.
  if (!alpha_.MarksOwn()) vl::EndMarks(alpha_);
}

void TImage::SetPaletteTransparency(bool value) {
  const bool channel = alpha_.TransparencyType() == ttAlpha;
  // On already: nothing changes, a file's palette alpha included (it still ends with its image).
  if (value && PaletteTransparent()) return;
  if (!value && !PaletteTransparent() && !channel) return;
  EditKeepingIndexes();
  // Either value ends an alpha channel: its bytes stay, they no longer count.
  if (channel) {
    DropKeyChannel(alpha_);
    alpha_.SetTransparencyType(ttNone);
  }
  if (!value) {
    palette_ = TPaletteOrigin::Off;
    return;
  }
  // The palette alpha takes the place of the transparent colour and of any marks.
  transparent_ = false;
  palette_ = TPaletteOrigin::Script;
  vl::EndMarks(alpha_);
  alpha_.SetTransparencyType(ttNone);
}

void TImage::SetPaletteArrayEntry(int index, uint8_t value) {
  uint8_t& entry = paletteArray_.at(size_t(index));
  if (entry == value) return;
  entry = value;
  // Off, the array gives nothing yet: turning it on counts then.
  if (PaletteTransparent()) EditKeepingIndexes();
}

void TImage::EndMarks() {
  if (!alpha_.Marked()) return;
  EditKeepingIndexes();
  vl::EndMarks(alpha_);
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
  // key of one colour or marks.
  vl::EndMarks(alpha_);
  DropKeyChannel(alpha_);
  alpha_.AlphaChannel() = std::move(grey);
  alpha_.SetTransparencyType(ttAlpha);
}

void TImage::ClearAlpha() {
  if (!HasAlphaChannel()) return;
  EditKeepingIndexes();
  alpha_.Reset();
  palette_ = TPaletteOrigin::Off;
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
  const TTransparentArray* paletteAlpha = AppliedPaletteArray();
  Transparency().Flatten(background, paletteAlpha);
  alpha_.Reset();
  palette_ = TPaletteOrigin::Off;
}

void TImage::ConvertToBlackAndWhite(bool throughStandardColours) {
  ++edits_;
  vl::EndMarks(alpha_);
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
  if (PaletteAlphaApplies()) {
    // The palette now shows what its alpha gave: no output applies that alpha again, and its
    // fully clear pixels are marked.
    Transparency().FlattenPaletteAlphaKeepingClear(background, paletteArray_);
    palette_ = TPaletteOrigin::Off;
    return;
  }
  // An alpha channel; palette transparency that does not apply (at 24 bits) stays as it is.
  if (alpha_.TransparencyType() != ttAlpha) return;
  if (ChannelFits(alpha_, pixels_) && (transparent_ || alpha_.KeyChannel()))
    return Transparency().FlattenKeepingTransparentPixels(background);
  Transparency().Flatten(background, nullptr);
}

void TImage::FlattenUnlessKept(bool keepAlpha, TColor background) {
  if (keepAlpha && !PaletteAlphaApplies() && alpha_.TransparencyType() == ttAlpha) return;
  Flatten(background);
}

}  // namespace vl

/*
 * Keeps an image as JPEG bytes, as a bitmap, or both, with bitmapIsSource_ telling which form is
 * the image itself and which is derived from it. The derived form is made on demand: Bitmap
 * decodes data_ into bitmap_, and JPEGNeeded encodes the current bitmap into data_. The const
 * readers DataFor and PixelsFor make the missing form in a caller's scratch instead of storing it.
 * A setting that changes how one form derives from the other drops the stored derived form, so the
 * next request remakes it under the new setting.
 */
#include "platform/graphics/jpeg/jpeg_image.h"

#include <algorithm>
#include <utility>

#include "platform/graphics/jpeg/jpeg_codec.h"

namespace vl {

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

TJPEGImage::TJPEGImage(const TJPEGImage& other) : TGraphic(other) { Assign(other); }

TJPEGImage& TJPEGImage::operator=(const TJPEGImage& other) {
  Assign(other);
  return *this;
}

// Encode settings matter only when the bitmap is the source: bytes made from it are stale and are
// remade by the next JPEGNeeded or DataFor.
void TJPEGImage::BitmapSettingChanged() {
  if (bitmapIsSource_) data_.clear();
}

// Decode settings matter only when the bytes are the source; an assigned bitmap is kept.
void TJPEGImage::DecodeSettingChanged() {
  if (!bitmapIsSource_) bitmap_.reset();
}

void TJPEGImage::DropImage() {
  data_.clear();
  bitmap_.reset();
  // The borrowed bitmap is not owned, so it is only forgotten here.
  borrowed_ = nullptr;
  bitmapIsSource_ = false;
  width_ = 0;
  height_ = 0;
}

void TJPEGImage::SetGrayscale(bool value) {
  if (value == grayscale_) return;
  // Grayscale is both an encode and a decode setting, so whichever form is derived goes.
  grayscale_ = value;
  BitmapSettingChanged();
  DecodeSettingChanged();
}

void TJPEGImage::SetCompressionQuality(int value) {
  // Clamped before the comparison, so 0 is stored as 1 and 150 as 100, and a value that clamps to
  // the current one changes nothing.
  value = std::clamp(value, 1, 100);
  if (value == quality_) return;
  quality_ = value;
  BitmapSettingChanged();
}

void TJPEGImage::SetProgressiveEncoding(bool value) {
  if (value == progressive_) return;
  progressive_ = value;
  BitmapSettingChanged();
}

void TJPEGImage::SetPerformance(TJPEGPerformance value) {
  if (value == performance_) return;
  performance_ = value;
  DecodeSettingChanged();
}

void TJPEGImage::SetPixelFormat(TJPEGPixelFormat value) {
  if (value == pixelFormat_) return;
  pixelFormat_ = value;
  DecodeSettingChanged();
}

std::vector<uint8_t> TJPEGImage::Encoded() const {
  const TBitmap* bitmap = CurrentBitmap();
  if (!bitmap || bitmap->Empty()) return {};
  return EncodeJPEG(*bitmap, TJPEGEncodeOptions{quality_, grayscale_, progressive_});
}

TBitmap TJPEGImage::Decoded() const {
  if (data_.empty()) return TBitmap();
  TJPEGDecodeOptions options;
  options.Grayscale = grayscale_;
  options.Fast = performance_ == jpBestSpeed;
  options.Quantize = pixelFormat_ == jf8Bit;
  return DecodeJPEG(data_, options);
}

void TJPEGImage::JPEGNeeded() {
  if (data_.empty()) data_ = Encoded();
}

// With no stored bytes the current bitmap is encoded into scratch, which must outlive the returned
// span.
std::span<const uint8_t> TJPEGImage::DataFor(std::vector<uint8_t>& scratch) const {
  if (!data_.empty()) return data_;
  scratch = Encoded();
  return scratch;
}

void TJPEGImage::Compress() {
  // With bytes but no bitmap, DIBNeeded is called first; if there is still no bitmap, nothing
  // changes. Otherwise the bitmap becomes the source and is re-encoded under the current settings.
  if (!CurrentBitmap() && !data_.empty()) DIBNeeded();
  if (!CurrentBitmap()) return;
  data_.clear();
  bitmapIsSource_ = true;
  JPEGNeeded();
}

const TBitmap& TJPEGImage::Bitmap() {
  if (borrowed_) return *borrowed_;
  if (!bitmap_) bitmap_ = std::make_unique<TBitmap>(Decoded());
  return *bitmap_;
}

const TBitmap& TJPEGImage::PixelsFor(TBitmap& scratch) const {
  if (const TBitmap* bitmap = CurrentBitmap()) return *bitmap;
  scratch = Decoded();
  return scratch;
}

TBitmap TJPEGImage::ReleaseBitmap() {
  // An assigned bitmap is the image itself: it stays, and the caller gets a copy.
  if (bitmapIsSource_) return TBitmap(Bitmap());
  // Decodes if needed, then moves the result out; the next Bitmap() decodes again.
  Bitmap();
  TBitmap out = std::move(*bitmap_);
  bitmap_.reset();
  return out;
}

void TJPEGImage::ReadData(TStream& stream, int64_t size) { LoadFromBytes(ReadStreamBytes(stream, size)); }

void TJPEGImage::LoadFromStream(TStream& stream) { ReadData(stream, stream.Remaining()); }

// The header gives the size the file claims, whatever the caps: decoding holds it to them
// before it allocates, and a size probe or a metadata read never decodes.
void TJPEGImage::LoadFromBytes(std::vector<uint8_t> bytes) {
  // The header is read before anything is dropped, so data that is not a JPEG throws and leaves
  // the current image as it was.
  const TJPEGHeader header = ReadJPEGHeader(bytes);
  DropImage();
  data_ = std::move(bytes);
  width_ = header.Width;
  height_ = header.Height;
  // The file's own grey and progressive state become the settings, so a later re-encode keeps
  // them.
  grayscale_ = header.Components == 1;
  progressive_ = header.Progressive;
}

void TJPEGImage::SaveToStream(TStream& stream) {
  JPEGNeeded();
  // Encodes into data_ first, so later saves reuse the stored bytes.
  std::as_const(*this).SaveToStream(stream);
}

void TJPEGImage::SaveToStream(TStream& stream) const {
  std::vector<uint8_t> scratch;
  const std::span<const uint8_t> data = DataFor(scratch);
  if (!data.empty()) stream.WriteBuffer(data.data(), int64_t(data.size()));
}

void TJPEGImage::Assign(const TGraphic& source) {
  if (&source == this) return;
  if (const auto* jpeg = dynamic_cast<const TJPEGImage*>(&source)) {
    const TBitmap* bitmap = jpeg->CurrentBitmap();
    // The copy is made before anything is dropped, so a failing copy leaves this image unchanged.
    auto copy = bitmap ? std::make_unique<TBitmap>(*bitmap) : nullptr;
    DropImage();
    data_ = jpeg->data_;
    bitmap_ = std::move(copy);
    bitmapIsSource_ = jpeg->bitmapIsSource_;
    width_ = jpeg->width_;
    height_ = jpeg->height_;
    grayscale_ = jpeg->grayscale_;
    quality_ = jpeg->quality_;
    progressive_ = jpeg->progressive_;
    performance_ = jpeg->performance_;
    pixelFormat_ = jpeg->pixelFormat_;
    return;
  }
  if (const auto* bitmap = dynamic_cast<const TBitmap*>(&source)) {
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(*bitmap);
    DropImage();
    bitmap_ = std::move(copy);
    bitmapIsSource_ = true;
    width_ = bitmap_->Width();
    height_ = bitmap_->Height();
    return;
  }
  TGraphic::Assign(source);
}

void TJPEGImage::AssignBorrowed(const TBitmap& bitmap) {
  DropImage();
  // Only the pointer is kept: the bitmap must outlive this image or its next assignment.
  borrowed_ = &bitmap;
  bitmapIsSource_ = true;
  width_ = bitmap.Width();
  height_ = bitmap.Height();
}

void TJPEGImage::AssignTo(TGraphic& dest) const {
  if (auto* bitmap = dynamic_cast<TBitmap*>(&dest)) {
    TBitmap scratch;
    // scratch holds the decode when no bitmap is current, and stays alive until Assign has copied
    // it.
    bitmap->Assign(PixelsFor(scratch));
    return;
  }
  if (auto* jpeg = dynamic_cast<TJPEGImage*>(&dest)) {
    jpeg->Assign(*this);
    return;
  }
  TGraphic::AssignTo(dest);
}

}  // namespace vl

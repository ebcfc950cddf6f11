/*
 * Keeps a bitmap's pixels in one padded block with its format, palette and size, and every change
 * of size, format or palette either builds the new block in a temporary bitmap and then takes its
 * fields, or rewrites the existing block in place (KeepRect, Reshape, ReplacePalette). Allocate is
 * the only place a block is made; constructors, SetSize and SetPixelFormat call it, and all but
 * TBitmapBuilder then fill it white or overwrite it. A failed allocation or size check raises
 * before any member changes, so the bitmap stays as it was. Decoders either fill a TBitmapBuilder
 * or are called from LoadFromStream, which swaps the result in only once decoding succeeds.
 */
#include "platform/graphics/bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <new>
#include <utility>

#include "platform/core/exceptions.h"
#include "platform/core/limits.h"
#include "platform/core/memory.h"
#include "platform/graphics/bmp/bmp.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_messages.h"
#include "platform/graphics/stretch.h"

namespace vl {

// Each call returns a new vector copied from the standard tables, so a bitmap can change its own
// palette freely.
std::vector<TRGBQuad> DefaultPalette(TPixelFormat pixelFormat) {
  switch (pixelFormat) {
    case pf1bit:
      return {RGBQuad(0, 0, 0), RGBQuad(255, 255, 255)};
    case pf4bit:
      return {StandardPalette16().begin(), StandardPalette16().end()};
    case pf8bit:
      return {HalftonePalette().begin(), HalftonePalette().end()};
    default:
      return {};
  }
}

// The stride is computed only once ImageSizeAllowed has passed, and the block size is multiplied
// in 64 bits.
bool BitmapFitsCaps(int64_t width, int64_t height, TPixelFormat pixelFormat) {
  return ImageSizeAllowed(width, height) && RowStride(int(width), pixelFormat) * uint64_t(height) <= MaxDecodedBytes();
}

void CheckBitmapSize(int64_t width, int64_t height, TPixelFormat pixelFormat, uint64_t maxPixels) {
  // The sign check comes first: a negative side cast to uint64_t below would be read as a huge
  // count.
  enforce<EInvalidGraphic>(width >= 0 && height >= 0, msg::kInvalidBitmapSize);
  const bool fits = BitmapFitsCaps(width, height, pixelFormat) && uint64_t(width) * uint64_t(height) <= maxPixels;
  enforce<EInvalidGraphic>(fits, msg::kBitmapTooLarge);
}

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int width, int height, TPixelFormat pixelFormat) {
  CheckBitmapSize(width, height, pixelFormat);
  palette_ = DefaultPalette(pixelFormat);
  Allocate(width, height, pixelFormat);
  FillWhite();
}

// The canvas is not copied: canvas_ starts empty, and the copy makes its own when asked.
TBitmap::TBitmap(const TBitmap& other)
    : TGraphic(other),
      width_(other.width_),
      height_(other.height_),
      pixelFormat_(other.pixelFormat_),
      stride_(other.stride_),
      palette_(other.palette_) {
  Allocate(width_, height_, pixelFormat_);
  // The whole block is copied, padding included, so the copy's padding is the same zeroed bytes.
  if (bits_) std::memcpy(bits_.get(), other.bits_.get(), stride_ * height_);
}

TBitmap::TBitmap(TBitmap&& other) noexcept
    : TGraphic(other),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      pixelFormat_(std::exchange(other.pixelFormat_, pf24bit)),
      stride_(std::exchange(other.stride_, 0)),
      bits_(std::move(other.bits_)),
      palette_(std::move(other.palette_)) {
  // What is left behind is an empty 24-bit bitmap, as a new one.
  other.palette_.clear();
}

// Copying into a temporary first means a failed allocation throws before *this changes.
TBitmap& TBitmap::operator=(const TBitmap& other) {
  if (this != &other) {
    TBitmap copy(other);
    *this = std::move(copy);
  }
  return *this;
}

// Only pixels, format, size and palette move; canvas_ stays with each object, as the header
// promises.
TBitmap& TBitmap::operator=(TBitmap&& other) noexcept {
  if (this != &other) {
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    pixelFormat_ = std::exchange(other.pixelFormat_, pf24bit);
    stride_ = std::exchange(other.stride_, 0);
    bits_ = std::move(other.bits_);
    palette_ = std::move(other.palette_);
    other.palette_.clear();
  }
  return *this;
}

TBitmap::~TBitmap() = default;

void TBitmap::CheckRow(int y) const {
  if (y < 0 || y >= height_) throw EInvalidGraphic(msg::kScanLineOutOfRange);
}

void TBitmap::Allocate(int width, int height, TPixelFormat pixelFormat) {
  const size_t stride = RowStride(width, pixelFormat);
  // Zero bytes leave bits null; the zeroing loop below then does nothing, since zero bytes means
  // height is 0 or stride is below 4.
  const size_t bytes = stride * size_t(height);
  LargeBlock bits;
  if (bytes) {
    // Large blocks go on huge pages where the system offers them: the first touch of a fresh
    // block of tens of megabytes otherwise takes a page fault per 4 KiB, which on a virtual
    // machine costs more than most operations on the pixels.
    bits.reset(AllocateLargeBlock(bytes));
    if (!bits) throw EOutOfMemory(msg::kOutOfMemory);
  }
  // Zero the tail of every row, so padding (and the spare bits of a last 1- or 4-bit byte)
  // never holds stale memory, whatever later fills the pixels.
  for (size_t y = 0; y < size_t(height) && stride >= 4; ++y) std::memset(bits.get() + y * stride + stride - 4, 0, 4);
  // Members change only after the block exists, so a thrown EOutOfMemory leaves the old bitmap
  // intact.
  width_ = width;
  height_ = height;
  pixelFormat_ = pixelFormat;
  stride_ = stride;
  bits_ = std::move(bits);
}

int TBitmap::WhiteIndex() const {
  return IsIndexed(pixelFormat_) ? NearestColourIndex(palette_, 255, 255, 255) : -1;
}

void TBitmap::FillWhite() {
  if (!bits_) return;
  uint8_t* start = bits_.get();
  const size_t bytes = size_t(height_) * stride_;
  switch (pixelFormat_) {
    case pf1bit:
      std::memset(start, (WhiteIndex() & 1) ? 0xFF : 0x00, bytes);
      break;
    case pf4bit:
      // Multiplying by 0x11 puts the index in both nibbles: white index 15 fills every byte with
      // 0xFF.
      std::memset(start, WhiteIndex() * 0x11, bytes);
      break;
    case pf8bit:
      std::memset(start, WhiteIndex(), bytes);
      break;
    case pf24bit:
      std::memset(start, 0xFF, bytes);
      break;
    case pf32bit:
      // A 32-bit stride is exactly width times 4, so every step of 4 is a whole pixel; the fourth
      // byte is set to 0.
      for (size_t i = 0; i < bytes; i += 4) {
        start[i] = start[i + 1] = start[i + 2] = 0xFF;
        start[i + 3] = 0;
      }
      break;
  }
}

void TBitmap::SetSize(int width, int height) {
  if (width == width_ && height == height_) return;
  CheckBitmapSize(width, height, pixelFormat_);
  // The fresh bitmap only supplies the block and stride: pixelFormat_ and palette_ of this one
  // stay as they were.
  TBitmap fresh;
  fresh.palette_ = palette_;
  fresh.Allocate(width, height, pixelFormat_);
  fresh.FillWhite();
  const int rows = std::min(height, height_);
  const int columns = std::min(width, width_);
  if (columns > 0) {
    // Whole bytes first; the pixels that share a byte with the new area go one by one so the
    // new area stays white.
    const int bpp = BitsPerPixel(pixelFormat_);
    // Example at 1 bit with 13 columns kept: wholeBytes is 1 and firstPartial 8, so pixels 8 to 12
    // go one by one and bits 13 to 15 of that byte keep their white. At 8 bits or more
    // firstPartial equals columns and the inner loop does nothing.
    const size_t wholeBytes = size_t(columns) * bpp / 8;
    const int firstPartial = int(wholeBytes * 8 / bpp);
    for (int y = 0; y < rows; ++y) {
      const uint8_t* from = bits_.get() + size_t(y) * stride_;
      uint8_t* to = fresh.bits_.get() + size_t(y) * fresh.stride_;
      std::memcpy(to, from, wholeBytes);
      for (int x = firstPartial; x < columns; ++x) SetPixelIndex(to, x, pixelFormat_, GetPixelIndex(from, x, pixelFormat_));
    }
  }
  width_ = fresh.width_;
  height_ = fresh.height_;
  stride_ = fresh.stride_;
  bits_ = std::move(fresh.bits_);
}

void TBitmap::KeepRect(int left, int top, int width, int height) {
  const bool inside = left >= 0 && top >= 0 && width >= 0 && height >= 0 && int64_t(left) + width <= width_ &&
                      int64_t(top) + height <= height_;
  enforce<EInvalidGraphic>(inside && BitsPerPixel(pixelFormat_) >= 8, msg::kInvalidBitmapSize);
  // Only formats of whole bytes per pixel get here, so a column's offset is left times bytes.
  const size_t bytes = size_t(BitsPerPixel(pixelFormat_) / 8);
  const size_t stride = RowStride(width, pixelFormat_);
  const size_t rowBytes = size_t(width) * bytes;
  // Row y moves down from row top + y of the wider layout: it never reaches a row not yet moved.
  for (int y = 0; y < height; ++y) {
    uint8_t* to = bits_.get() + size_t(y) * stride;
    // memmove, not memcpy: with top 0 a row's source and destination overlap within the same row.
    std::memmove(to, bits_.get() + size_t(top + y) * stride_ + size_t(left) * bytes, rowBytes);
    // The new row's padding is zeroed, as Allocate would have done; the block keeps its old
    // length.
    std::memset(to + rowBytes, 0, stride - rowBytes);
  }
  width_ = width;
  height_ = height;
  stride_ = stride;
}

void TBitmap::Reshape(int width, int height) {
  // The test is against the bytes the block already has. Example: 100 x 10 at 24 bits has 300-byte
  // rows, 3000 bytes; 50 x 20 needs 152-byte rows, 3040 bytes, and is refused.
  const bool fits = width >= 0 && height >= 0 &&
                    RowStride(width, pixelFormat_) * uint64_t(height) <= stride_ * uint64_t(height_);
  enforce<EInvalidGraphic>(fits, msg::kInvalidBitmapSize);
  width_ = width;
  height_ = height;
  stride_ = RowStride(width, pixelFormat_);
}

void TBitmap::SetPixelFormat(TPixelFormat pixelFormat) {
  if (pixelFormat == pixelFormat_) return;
  std::vector<TRGBQuad> palette;
  // Going to 1 bit from an indexed format keeps the first two entries of the current palette.
  if (pixelFormat == pf1bit && IsIndexed(pixelFormat_))
    palette.assign(palette_.begin(), palette_.begin() + 2);
  else
    palette = DefaultPalette(pixelFormat);
  // The check uses the new format because the block grows with bits per pixel (8 to 32 bits
  // quadruples it).
  CheckBitmapSize(width_, height_, pixelFormat);
  TBitmap converted;
  converted.palette_ = std::move(palette);
  converted.Allocate(width_, height_, pixelFormat);
  if (!Empty()) {
    const TRect all = Rect(0, 0, width_, height_);
    // The pixels are converted by StretchCopy, from this bitmap's rows into the converted block
    // over the same rectangle.
    StretchCopy(converted, all, *this, all);
  }
  pixelFormat_ = pixelFormat;
  stride_ = converted.stride_;
  bits_ = std::move(converted.bits_);
  palette_ = std::move(converted.palette_);
}

void TBitmap::SetColorTable(std::span<const TRGBQuad> entries) {
  // Bitmaps of 24 and 32 bits have an empty palette, so n is 0 and nothing changes.
  const size_t n = std::min(entries.size(), palette_.size());
  // Only red, green and blue of each entry are taken; pixel indices stay as they are.
  for (size_t i = 0; i < n; ++i) palette_[i] = RGBQuad(entries[i].Red, entries[i].Green, entries[i].Blue);
}

void TBitmap::ReplacePalette(std::span<const TRGBQuad> entries) {
  if (!IsIndexed(pixelFormat_) || entries.empty()) return;
  const size_t n = std::min(entries.size(), palette_.size());
  std::vector<TRGBQuad> fresh(palette_.size());
  for (size_t i = 0; i < n; ++i) fresh[i] = RGBQuad(entries[i].Red, entries[i].Green, entries[i].Blue);
  uint8_t map[256];
  const std::span<const TRGBQuad> choices(fresh.data(), n);
  // map takes the old index of each pixel to the nearest of the first n new entries; at most 256
  // entries, the size of map.
  for (size_t i = 0; i < palette_.size(); ++i)
    map[i] = uint8_t(NearestColourIndex(choices, palette_[i].Red, palette_[i].Green, palette_[i].Blue));
  for (int y = 0; y < height_; ++y) {
    uint8_t* row = bits_.get() + size_t(y) * stride_;
    if (pixelFormat_ == pf8bit) {
      // At 8 bits each byte is an index, so the lookup is done directly instead of through
      // GetPixelIndex.
      for (int x = 0; x < width_; ++x) row[x] = map[row[x]];
    } else {
      for (int x = 0; x < width_; ++x) SetPixelIndex(row, x, pixelFormat_, map[GetPixelIndex(row, x, pixelFormat_)]);
    }
  }
  // The palette is replaced only after every pixel has been remapped, since map was built from the
  // old colours.
  palette_ = std::move(fresh);
}

TColor TBitmap::PixelColor(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return kInvalidColour;
  const uint8_t* row = bits_.get() + size_t(y) * stride_;
  if (IsIndexed(pixelFormat_)) return QuadToColor(palette_[GetPixelIndex(row, x, pixelFormat_)]);
  const uint8_t* p = row + size_t(x) * (pixelFormat_ == pf24bit ? 3 : 4);
  // Pixels are stored blue, green, red, so p[2] is red.
  return RGBColor(p[2], p[1], p[0]);
}

void TBitmap::SetPixelColor(int x, int y, TColor colour) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* row = bits_.get() + size_t(y) * stride_;
  if (IsIndexed(pixelFormat_)) {
    SetPixelIndex(row, x, pixelFormat_, NearestColourIndex(palette_, colour));
    return;
  }
  uint8_t* p = row + size_t(x) * (pixelFormat_ == pf24bit ? 3 : 4);
  p[0] = GetBValue(colour);
  p[1] = GetGValue(colour);
  p[2] = GetRValue(colour);
}

TCanvas& TBitmap::Canvas() {
  // Made on first use, bound to this bitmap, and kept for its lifetime.
  if (!canvas_) canvas_ = std::make_unique<TCanvas>(*this);
  return *canvas_;
}

void TBitmap::Assign(const TGraphic& source) {
  if (&source == this) return;
  if (const auto* bitmap = dynamic_cast<const TBitmap*>(&source)) {
    // Copy first, then move, so a failing copy leaves this bitmap as it was.
    TBitmap copy(*bitmap);
    *this = std::move(copy);
    return;
  }
  TGraphic::Assign(source);
}

void TBitmap::AssignTo(TGraphic& dest) const {
  // To another bitmap, the target's own Assign makes the deep copy.
  if (dynamic_cast<TBitmap*>(&dest)) {
    dest.Assign(*this);
    return;
  }
  TGraphic::AssignTo(dest);
}

void TBitmap::PaintOnCanvas(TCanvas& canvas, const TRect& rect) const {
  canvas.CopyRect(rect, *this, Rect(0, 0, width_, height_));
}

void TBitmap::LoadFromStream(TStream& stream) {
  // A memory stream is decoded in place, without a copy of the file.
  StreamBytes bytes(stream, MaxBmpFileBytes(), msg::kBitmapTooLarge);
  // Decoding into a separate bitmap means a failure leaves this one untouched.
  TBitmap decoded;
  size_t used = 0;
  try {
    used = DecodeBMP(bytes.span(), decoded);
  } catch (...) {
    bytes.finish(0);  // the stream, too, is left as it was
    throw;
  }
  *this = std::move(decoded);
  // The stream moves on by the bytes the decoder used, as the header says.
  bytes.finish(used);
}


void TBitmap::SaveToStream(TStream& stream) const { WriteBMP(*this, stream); }

void TBitmap::SaveToFile(const WideString& fileName) const { SaveBMPFile(*this, fileName); }

TBitmapBuilder::TBitmapBuilder(int width, int height, TPixelFormat pixelFormat) {
  bitmap_.palette_ = DefaultPalette(pixelFormat);
  // Neither CheckBitmapSize nor FillWhite is called here: the caller has checked the size and will
  // fill the block.
  bitmap_.Allocate(width, height, pixelFormat);
}

void TBitmapBuilder::Clear() {
  // Index 0 in every pixel and zero in every padding byte.
  if (bitmap_.bits_) std::memset(bitmap_.bits_.get(), 0, bitmap_.stride_ * size_t(bitmap_.height_));
}

}  // namespace vl

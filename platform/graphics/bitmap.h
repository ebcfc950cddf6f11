// The device-independent bitmap everything in the system draws on and every codec decodes into.
//
// Pixels are kept in one contiguous block, row 0 at the top, each row padded to a multiple of 4
// bytes (the layout of a BMP file's rows). Pixel formats:
//   pf1bit   palette indices, 8 pixels a byte, the first pixel in the most significant bit;
//   pf4bit   palette indices, 2 pixels a byte, the first pixel in the high nibble;
//   pf8bit   palette indices, one byte each;
//   pf24bit  blue, green, red bytes;
//   pf32bit  blue, green, red and a fourth byte (alpha or unused; 0 unless read from a file).
// The indexed formats carry a palette of exactly 2, 16 or 256 entries.
//
// A new area is white. For an indexed bitmap "white" is the palette entry nearest to white
// (the first of equally near ones): index 1 of black and white, 15 of the 16 standard colours,
// 215 of the halftone palette, and for a palette without white its lightest entry, so a new
// area always shows the colour closest to white that the palette has.
//
// Changing the pixel format converts the pixels, each taking the nearest colour of the new
// palette: to 8 bits the halftone palette, to 4 bits the 16 standard colours, to 1 bit the first
// two entries of the current palette (black and white when there is none).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/core/limits.h"
#include "platform/core/memory.h"
#include "platform/core/types.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphic.h"
#include "platform/graphics/palette.h"

namespace vl {

enum TPixelFormat : uint8_t { pf1bit, pf4bit, pf8bit, pf24bit, pf32bit };

constexpr int BitsPerPixel(TPixelFormat pf) {
  return pf == pf1bit ? 1 : pf == pf4bit ? 4 : pf == pf8bit ? 8 : pf == pf24bit ? 24 : 32;
}
constexpr bool IsIndexed(TPixelFormat pf) { return pf <= pf8bit; }
// Entries of the palette of a format: 2, 16, 256, or 0 for the true-colour formats.
constexpr int PaletteSizeOf(TPixelFormat pf) { return pf == pf1bit ? 2 : pf == pf4bit ? 16 : pf == pf8bit ? 256 : 0; }
// Bytes of one row with its padding to 4 bytes.
constexpr size_t RowStride(int width, TPixelFormat pf) {
  return ((uint64_t(width) * uint64_t(BitsPerPixel(pf)) + 31) / 32) * 4;
}
// Bytes that carry the pixels of one row, without the padding.
constexpr size_t RowPixelBytes(int width, TPixelFormat pf) {
  return (uint64_t(width) * uint64_t(BitsPerPixel(pf)) + 7) / 8;
}

// The palette index of pixel x of a row of an indexed format.
inline int GetPixelIndex(const uint8_t* row, int x, TPixelFormat pf) {
  switch (pf) {
    case pf1bit:
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case pf4bit:
      return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    default:
      return row[x];
  }
}
inline void SetPixelIndex(uint8_t* row, int x, TPixelFormat pf, int index) {
  switch (pf) {
    case pf1bit: {
      const uint8_t bit = uint8_t(0x80 >> (x & 7));
      row[x >> 3] = (index & 1) ? uint8_t(row[x >> 3] | bit) : uint8_t(row[x >> 3] & ~bit);
      break;
    }
    case pf4bit:
      row[x >> 1] = (x & 1) ? uint8_t((row[x >> 1] & 0xF0) | (index & 0x0F))
                            : uint8_t((row[x >> 1] & 0x0F) | ((index & 0x0F) << 4));
      break;
    default:
      row[x] = uint8_t(index);
  }
}

class TBitmap : public TGraphic {
 public:
  // An empty bitmap (0 x 0) of 24 bits per pixel.
  TBitmap();
  // A white bitmap of the size and format (with the format's default palette).
  TBitmap(int width, int height, TPixelFormat pixelFormat = pf24bit);
  TBitmap(const TBitmap& other);
  TBitmap(TBitmap&& other) noexcept;
  TBitmap& operator=(const TBitmap& other);
  TBitmap& operator=(TBitmap&& other) noexcept;
  ~TBitmap() override;

  const char* ClassName() const override { return "TBitmap"; }

  // Plain accessors for loops over pixels (the base class's reach the same values through its
  // slots).
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  TPixelFormat PixelFormat() const { return pixelFormat_; }
  // Converts the pixels (see the top of this file).
  void SetPixelFormat(TPixelFormat pixelFormat);
  // Keeps the pixels of the common top-left area; the new area is white. Raises
  // EInvalidGraphic for a negative side ("Invalid bitmap size") or a size beyond the caps of
  // platform/core/limits.h ("Bitmap is too large").
  void SetSize(int width, int height) override;

  // Keeps only the rectangle of width x height pixels at (left, top), which lies inside the
  // bitmap, moving its rows to the front of the pixel block instead of taking a new one. For 8,
  // 24 and 32 bits per pixel; EInvalidGraphic ("Invalid bitmap size") otherwise or for a
  // rectangle not inside, leaving the bitmap as it was.
  void KeepRect(int left, int top, int width, int height);

  // Takes a new size within the pixel block the bitmap has: the bytes stay where they lie and are
  // read as rows of the new size. For routines that write the new rows over the old ones. The
  // rows must fit the block (EInvalidGraphic "Invalid bitmap size" otherwise).
  void Reshape(int width, int height);

  size_t Stride() const { return stride_; }
  size_t RowPixelBytes() const { return vl::RowPixelBytes(width_, pixelFormat_); }
  // Row y (0 = top). Raises EInvalidGraphic "Scan line index out of range" outside 0..Height-1.
  uint8_t* ScanLine(int y) {
    CheckRow(y);
    return bits_.get() + size_t(y) * stride_;
  }
  const uint8_t* ScanLine(int y) const {
    CheckRow(y);
    return bits_.get() + size_t(y) * stride_;
  }
  // The whole pixel block, Height() rows of Stride() bytes.
  uint8_t* Bits() { return bits_.get(); }
  const uint8_t* Bits() const { return bits_.get(); }

  // 2, 16 or 256 entries for the indexed formats; empty for 24 and 32 bits.
  const std::vector<TRGBQuad>& Palette() const { return palette_; }
  int PaletteSize() const { return int(palette_.size()); }
  // Sets palette entries from index 0 (as many as both have) and keeps every pixel's index, so
  // the picture's colours change with the palette. Nothing for 24 and 32 bits.
  void SetColorTable(std::span<const TRGBQuad> entries);
  // Replaces the palette keeping the picture's look: the palette becomes the given entries (as
  // many as the format holds, the rest black) and every pixel takes the index of the nearest of
  // the given entries. Nothing for 24 and 32 bits or an empty list.
  void ReplacePalette(std::span<const TRGBQuad> entries);
  // The index a white area gets (see the top of this file); -1 for 24 and 32 bits.
  int WhiteIndex() const;

  // The colour of a pixel, or kInvalidColour outside the bitmap.
  TColor PixelColor(int x, int y) const;
  // Sets a pixel to a colour (the nearest palette colour on an indexed bitmap); nothing outside.
  void SetPixelColor(int x, int y, TColor colour);

  // The bitmap's canvas; it lives as long as the bitmap object and keeps its drawing state.
  // Copies and moves carry pixels and palette, never the canvas: each object keeps its own.
  TCanvas& Canvas();

  // From another bitmap: a deep copy of format, size, palette and pixels.
  void Assign(const TGraphic& source) override;
  void AssignTo(TGraphic& dest) const override;
  void PaintOnCanvas(TCanvas& canvas, const TRect& rect) const override;

  // BMP in and out (platform/graphics/bmp/bmp.h). Reading starts at the stream's position and
  // leaves it after the pixel data; a failure leaves the bitmap as it was.
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) const override;
  // The same file as SaveToStream, written to the file row by row rather than built in memory
  // first. A class that writes other bytes in SaveToStream overrides this too.
  void SaveToFile(const WideString& fileName) const override;

 protected:
  int ReportWidth() const final { return width_; }
  int ReportHeight() const final { return height_; }
  void AcceptWidth(int width) override { SetSize(width, height_); }
  void AcceptHeight(int height) override { SetSize(width_, height); }

 private:
  friend class TBitmapBuilder;

  void CheckRow(int y) const;
  // Takes a new pixel block of the size and format, contents unset.
  void Allocate(int width, int height, TPixelFormat pixelFormat);
  void FillWhite();

  int width_ = 0;
  int height_ = 0;
  TPixelFormat pixelFormat_ = pf24bit;
  size_t stride_ = 0;
  // Large pixel blocks start on a huge page (see Allocate).
  LargeBlock bits_;
  std::vector<TRGBQuad> palette_;
  std::unique_ptr<TCanvas> canvas_;
};

// The colour value a pixel outside a bitmap reads as.
inline constexpr TColor kInvalidColour = 0xFFFFFFFF;

// The palette a bitmap of this format starts with: black and white, the 16 standard colours,
// the halftone palette, or none.
std::vector<TRGBQuad> DefaultPalette(TPixelFormat pixelFormat);

// True when the caps of limits.h allow a bitmap of this size and format: sides not negative and
// within the caps, and the pixel block within MaxDecodedBytes(). Decoders ask before they make
// one, to refuse a larger image with their format's text.
bool BitmapFitsCaps(int64_t width, int64_t height, TPixelFormat pixelFormat);
// Raises EInvalidGraphic unless a bitmap of this size may be made (sides not negative, within
// the caps of limits.h, at most maxPixels pixels, and the pixel block within MaxDecodedBytes()).
void CheckBitmapSize(int64_t width, int64_t height, TPixelFormat pixelFormat, uint64_t maxPixels = MaxPixels());

// For decoders: builds a bitmap whose pixel block they fill completely, without the white fill
// a new bitmap otherwise gets, and hands it over only when done.
class TBitmapBuilder {
 public:
  // The size must have passed CheckBitmapSize; the palette is the format's default.
  TBitmapBuilder(int width, int height, TPixelFormat pixelFormat);
  TBitmap& Bitmap() { return bitmap_; }
  std::vector<TRGBQuad>& Palette() { return bitmap_.palette_; }
  uint8_t* Row(int y) { return bitmap_.bits_.get() + size_t(y) * bitmap_.stride_; }
  // Zeroes every byte (index 0 everywhere), for decoders that may leave pixels unset.
  void Clear();
  TBitmap Take() { return std::move(bitmap_); }

 private:
  TBitmap bitmap_;
};

}  // namespace vl

// TWBMPImage, the WBMP codec: wireless bitmaps of type 0, black and white, with a two-byte
// header, width and height as multi-byte integers (seven bits a byte, most significant group
// first) and rows of one bit a pixel (1 white, 0 black). The format carries no resolution.
#pragma once

#include <cstdint>
#include <vector>

#include "codecs/bitmap_graphic.h"
#include "platform/core/streams.h"
#include "platform/graphics/bitmap.h"

namespace vl {

enum TMergeType : uint8_t { mtDefault, mtXOR, mtAND, mtOR };

class TWBMPImage : public TBitmapGraphic<TBitmap> {
 public:
  TWBMPImage() = default;
  const char* ClassName() const override { return "TWBMPImage"; }

  // From a bitmap: a black-and-white copy (a pixel whose blue + green + red is at least 384
  // becomes white, any other black), 1 bit per pixel. Any other class: nothing.
  void Assign(const TGraphic& source) override;
  void AssignEmpty() {
    FBitmap = TBitmap();
    FBorrowed = nullptr;
  }
  // For a write: the file SaveToStream would write after Assign from the bitmap, made from the
  // bitmap's pixels in place rather than from a black-and-white copy. The bitmap must outlive
  // the image's use and stay unchanged.
  void AssignBorrowed(const TBitmap& bitmap);
  // "Function not supported." and "Clipboard functions not supported.", full stops included.
  void PaintOnCanvas(TCanvas& canvas, const TRect& rect) const override;
  void LoadFromClipboardFormat(uint16_t format, intptr_t data, intptr_t palette) override;
  void SaveToClipboardFormat(uint16_t& format, intptr_t& data, intptr_t& palette) const override;

  // Reads from the stream's start. "Error reading WBMP file." for a type other than 0, an
  // extension header, a side of 0 or a size past the caps (a multi-byte integer of more than
  // five bytes, or past 32 bits, reads as 0) or data that holds fewer than half of the rows.
  // Rows the data does not reach are black.
  void LoadFromStream(TStream& stream) override;
  // Writes type 0, the sizes and the rows, in pieces as they are made; a pixel is white when its
  // red, green and blue all exceed 126. The stream's position is set back to 0 afterwards.
  void SaveToStream(TStream& stream) const override;
  // Width and height from the header only; the header checks of loading, no size checks.
  void GetDimensionsFromStream(TStream& stream, int32_t& width, int32_t& height);
  void GetDimensionsFromFile(const WideString& fileName, int32_t& width, int32_t& height);

  // Paints the source over the image from (x, y) to the image's right and bottom edges: copying
  // its pixels, or combining whether each pair of pixels is white by exclusive or, and, or.
  // Nothing when x or y lies past the image.
  void Merge(uint16_t x, uint16_t y, const TWBMPImage& source, TMergeType mergeType);

  // One multi-byte integer from position `pos`: its value (0 when more than five bytes would
  // be needed, when the value passes 32 bits or when the data ends inside it) and the number of
  // bytes read.
  static uint32_t ReadWBMPInteger(std::span<const uint8_t> data, size_t pos, size_t& bytesRead);
  // The shortest bytes of a multi-byte integer.
  static std::vector<uint8_t> WriteWBMPInteger(uint32_t value);

 private:
  const TBitmap* FBorrowed = nullptr;  // the bitmap of AssignBorrowed
};

}  // namespace vl

// TPCXImage, the PCX codec: run-length encoded images of version 5 and below with one 1-bit
// plane (black and white), four 1-bit planes (16 colours), one 8-bit plane with a 256-colour
// palette at the end of the file, or three 8-bit planes (true colour). The image lives in a
// TBMPImage, which carries the resolution.
#pragma once

#include <cstdint>

#include "codecs/bitmap_graphic.h"
#include "imageprocs/bmpimage.h"
#include "imageprocs/palettes.h"
#include "platform/core/streams.h"
#include "platform/core/types.h"

namespace vl {

// Size and resolution from the header, as GetDimensionsFromStream found them.
struct TPCXDimensions {
  uint16_t Width = 0, Height = 0, XDPI = 0, YDPI = 0;
};

class TPCXImage : public TBitmapGraphic<TBMPImage> {
 public:
  TPCXImage() = default;
  const char* ClassName() const override { return "TPCXImage"; }

  // The header fields of the last read or write (little-endian in the file).
  uint8_t Manufacturer = 0;
  uint8_t Version = 0;
  uint8_t Encoding = 0;
  uint8_t BitsPerPixel = 0;
  uint16_t Xmin = 0, Ymin = 0, Xmax = 0, Ymax = 0;
  uint16_t Hdpi = 0, Vdpi = 0;
  uint8_t NPlanes = 0;
  uint16_t BytesPerLine = 0;
  uint16_t PaletteInfo = 0;
  int PaletteSize = 0;  // 16, 256 or 0
  TColourMap ColourMap{};
  bool Valid = false;  // the last decoder reached its end

  // Dots per inch over the bitmap's pixels per metre, rounded halves to even both ways.
  int32_t XDPI() const;
  int32_t YDPI() const;
  void SetXDPI(int32_t value);
  void SetYDPI(int32_t value);

  // From a bitmap: a copy of its pixels and palette. No source: an empty bitmap. Any other
  // class: nothing.
  void Assign(const TGraphic& source) override;
  void AssignEmpty() {
    FBitmap = TBMPImage();
    FBorrowed = nullptr;
  }
  // As Assign from a bitmap, but the image reads that bitmap's pixels in place, for a write: the
  // bitmap must outlive the image's use and stay unchanged.
  void AssignBorrowed(const TBitmap& bitmap);

  // Decodes the whole stream from its start. "Invalid PCX File" for a header that is no PCX of
  // version 5 or below, a size past the caps or a BytesPerLine too small for the width; "Error
  // reading PCX file." for data that ends before the last row or planes without a decoder. The
  // file is decoded into a new image, which replaces this one only when the whole read
  // succeeded: a failed read leaves the object as it was.
  void LoadFromStream(TStream& stream) override;
  // Encodes the bitmap (1, 4 or 8 bits as they are, anything else as 24 bits), handing the file
  // to the stream a piece at a time as its rows are coded.
  void SaveToStream(TStream& stream) const override;
  // Size and resolution from the header only.
  void GetDimensionsFromStream(TStream& stream);
  void GetDimensionsFromFile(const WideString& fileName);
  uint16_t ReadWidth() const { return FRead.Width; }
  uint16_t ReadHeight() const { return FRead.Height; }
  uint16_t ReadXDPI() const { return FRead.XDPI; }
  uint16_t ReadYDPI() const { return FRead.YDPI; }


 private:
  void ReadPCXHeader(std::span<const uint8_t> file);
  void Decode(std::span<const uint8_t> file);
  const TBitmap& Pixels() const { return FBorrowed ? *FBorrowed : FBitmap; }

  const TBitmap* FBorrowed = nullptr;  // the bitmap of AssignBorrowed
  TPCXDimensions FRead;  // the probe's results, which a read keeps
};

// Appends the run-length code of n equal bytes v (n >= 1): a count byte 192 + k (k at most 63)
// and the byte, or the byte alone when it is below 192 and stands once.
void EncodePCXRun(std::vector<uint8_t>& out, uint8_t v, size_t n);

}  // namespace vl

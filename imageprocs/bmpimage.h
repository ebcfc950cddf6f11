// The bitmap class most codecs hold their pixels in: the platform bitmap plus the resolution in
// pixels per metre, kept through BMP reading and writing, a writer of its own for 24-bit images,
// and a probe that reads the size and resolution of a BMP without decoding it.
//
// Every offset into a BMP is counted from the position the stream had when the call began, so a
// BMP may sit anywhere in a stream (after other data, say) and nothing before it is touched.
#pragma once

#include <cstdint>

#include "imageprocs/text_justification.h"
#include "platform/core/streams.h"
#include "platform/core/types.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/bmp/bmp.h"

namespace vl {

// What a TBMPImage copy of the bitmap with these resolutions writes in SaveToStream, without the
// copy.
void SaveBMPImage(const TBitmap& bitmap, uint32_t xPelsPerMeter, uint32_t yPelsPerMeter, TStream& stream);

class TBMPImage : public TBitmap {
 public:
  using TBitmap::TBitmap;
  TBMPImage() = default;

  const char* ClassName() const override { return "TBMPImage"; }

  // Pixels per metre; 0 = not given. Stored unchecked.
  uint32_t XPelsPerMeter() const { return FXPelsPerMeter; }
  uint32_t YPelsPerMeter() const { return FYPelsPerMeter; }
  void SetXPelsPerMeter(uint32_t value) { FXPelsPerMeter = value; }
  void SetYPelsPerMeter(uint32_t value) { FYPelsPerMeter = value; }

  // What the last successful size probe found. A top-down BMP's height is reported as the
  // positive number of rows.
  uint32_t ReadWidth() const { return FReadWidth; }
  uint32_t ReadHeight() const { return FReadHeight; }
  uint32_t ReadXPelsPerMeter() const { return FReadXPelsPerMeter; }
  uint32_t ReadYPelsPerMeter() const { return FReadYPelsPerMeter; }

  // Carried for text drawing; nothing in this class reads it.
  TTextJustification TextJustification() const { return FTextJustification; }
  void SetTextJustification(TTextJustification value) { FTextJustification = value; }

  // True for a 1-, 4- or 8-bit image whose palette entries all have equal red, green and blue.
  bool IsGrayScale() const;

  // Reads a BMP from the stream's position with the platform reader. The resolutions are taken
  // from the file when its header carries them (a header of at least 32 bytes in a BMP of more
  // than 54 bytes); otherwise they keep their values. A failed read changes nothing.
  void LoadFromStream(TStream& stream) override;
  // Writes a BMP at the stream's position with both resolutions. A 24-bit image goes through
  // this class's own writer and leaves the stream after the BMP; other formats go through the
  // platform writer and leave the stream at the BMP's first byte.
  void SaveToStream(TStream& stream) const override;
  // The bytes SaveToStream writes, streamed into the file through a temporary file.
  void SaveToFile(const WideString& fileName) const override;

  // The size and resolution of the BMP at the stream's position, into the Read... fields,
  // without decoding the pixels; the stream is left where it was. Fewer than 55 bytes from the
  // position or a first pair of bytes other than "BM" raise EInvalidGraphic("Invalid bitmap")
  // and keep the fields as they were.
  void GetDimensionsFromStream(TStream& stream);
  // The same for a file (opened for reading, others denied writing; closed on every path).
  // A file that cannot be opened raises the platform's file-open error.
  void GetDimensionsFromFile(const WideString& fileName);

 private:
  BmpResolution FileResolution() const;

  uint32_t FXPelsPerMeter = 0;
  uint32_t FYPelsPerMeter = 0;
  uint32_t FReadWidth = 0;
  uint32_t FReadHeight = 0;
  uint32_t FReadXPelsPerMeter = 0;
  uint32_t FReadYPelsPerMeter = 0;
  TTextJustification FTextJustification = tjLeft;
};

}  // namespace vl

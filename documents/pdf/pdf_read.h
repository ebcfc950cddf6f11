// TPDFRead, the PDF image reader: finds the raster images inside a PDF file without
// interpreting its pages. It reads the classic cross-reference tables (also of linearized and
// incrementally updated files), visits every object in use and records each image whose coding
// the system decodes: CCITT Group 4 and Flate grey images of 1 bit, Flate RGB of 8 bits, and
// JPEG. For each it keeps where the coded bytes lie, their length, the size and the coding; the
// caller decodes them (the TIFF strip decoders or the JPEG class).
//
// Images whose parameters the decoders cannot honour are not recorded, so none is decoded
// wrongly: CCITT images other than Group 4 (or byte-aligned), Flate images with a predictor,
// Flate colour images with a decode array, and JPEG images whose decode array does more than
// invert components. An encrypted file has no images found in it: its streams cannot be read.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "documents/pdf/pdf_syntax.h"
#include "documents/pdf/pdf_writer.h"
#include "platform/core/streams.h"
#include "platform/core/types.h"

namespace vl {

struct TReadImageData {
  int64_t StreamPos = 0;  // offset of the first coded byte in the data
  uint32_t Length = 0;    // coded bytes (as far as the data holds them)
  uint32_t Width = 0;
  uint32_t Height = 0;
  TPDFImageFormat Format = ifGroup4;
  // The components that run from 1 down to 0, bit i for component i: /Decode [1 0] for it, or,
  // for a 1-bit image, 1 bits that are black (/BlackIs1 true). Such a component is inverted after
  // decoding (a 1-bit image swaps its two colours).
  uint8_t Inverted = 0;
};

class TPDFRead {
 public:
  // Copies the whole stream from its start; data that begins "%PDF" has its cross references read
  // and its images found, any other is unloaded (no images, no error). EPDFError "PDF file is
  // invalid", "Error reading PDF cross reference table" or "Error in PDF file" for a PDF whose
  // cross references cannot be read; the reader is then left unloaded.
  void LoadFromStream(TStream& stream);
  void LoadFromBytes(std::vector<uint8_t> bytes);
  void LoadFromFile(const WideString& fileName);
  // Whether the first line of the data begins "%PDF".
  bool CheckPDF() const;
  void Unload();

  int32_t ImageCount() const { return int32_t(FImages.size()); }
  // The trailer names an /Encrypt dictionary: the streams are encrypted, and no image is counted.
  bool Encrypted() const { return FEncrypted; }
  // The data, or nullptr when it is empty.
  const TMemoryStream* DataStream() const { return FileData.Span().empty() ? nullptr : &FileData; }
  // Image index from 1; any other index gives a record of Length 0.
  TReadImageData GetImageData(int32_t index) const;

  // The object table the reader built (for tests and the inserter's checks).
  const std::vector<TObjData>& Objects() const { return objData; }

 private:
  void FindImages();

  TMemoryStream FileData;
  std::vector<TObjData> objData;
  std::vector<TReadImageData> FImages;
  bool FEncrypted = false;
};

}  // namespace vl

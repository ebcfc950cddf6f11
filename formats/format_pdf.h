// What the roads that read images out of a PDF, or write JPEG pages into one, share: both go
// through the JPEG class of this build.
#pragma once

#include <cstdint>
#include <vector>

#include "documents/pdf/pdf_read.h"
#include "platform/core/streams.h"
#include "platform/graphics/bitmap.h"

namespace vl {

// Parses the road's own copy of the input, whose bytes it takes. An encrypted file is refused as
// such (EPDFError): none of its images can be read.
void ParsePdf(TPDFRead& reader, TMemoryStream& stream);
// Embedded image `index` (from 1) of a parsed file; EIndexError "Index out of range." outside
// the images.
TBitmap LoadImageFromPDF(const TPDFRead& reader, int32_t index);
// A JPEG page's data: the bitmap compressed at `quality` with the density given.
std::vector<uint8_t> CompressJpegPage(const TBitmap& bitmap, bool grey, uint16_t xdpi, uint16_t ydpi, int quality);

}  // namespace vl

// Decoding an image the PDF reader found: JPEG through the JPEG class, Group 4 and Flate images as
// the single strip of a TIFF page.
#pragma once

#include "documents/pdf/pdf_read.h"
#include "platform/graphics/bitmap.h"

namespace vl {

// The image of a record of the reader (its data must be the reader's). A Flate or Group 4 image
// that claims more pixels than its coded bytes can reach is refused before anything is sized
// (EPDFError "Image data corrupt in PDF file"); the decoders' own errors pass through.
TBitmap DecodePDFImage(const TPDFRead& reader, const TReadImageData& image);

}  // namespace vl

// Decoding an image the PDF reader found: JPEG through the JPEG class, Group 4 and Flate images as
// the single strip of a TIFF page.
#pragma once

#include <cstdint>
#include <span>

#include "documents/pdf/pdf_read.h"
#include "platform/graphics/bitmap.h"

namespace vl {

// What JPEG images are decoded with: the bytes of the image's stream to its pixels.
using TPDFJpegDecoder = TBitmap (*)(std::span<const uint8_t> jpeg);
// The decoder over the JPEG class of the codecs library.
TBitmap DecodePDFJpeg(std::span<const uint8_t> jpeg);

// The image of a record of the reader (its data must be the reader's). A Flate or Group 4 image
// that claims more pixels than its coded bytes can reach is refused before anything is sized
// (EPDFError "Image data corrupt in PDF file"); the decoders' own errors pass through. A library
// with a JPEG class of its own hands in its decoder.
TBitmap DecodePDFImage(const TPDFRead& reader, const TReadImageData& image, TPDFJpegDecoder decodeJpeg = DecodePDFJpeg);

}  // namespace vl

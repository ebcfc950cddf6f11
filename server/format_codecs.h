// The codecs of the formats built in, one FormatCodec each, defined in server/format_<type>.cpp
// and named in the rows of the format table (server/image_formats.cpp).
#pragma once

#include "server/image_formats.h"
#include "server/typelib.h"

namespace vl::server {

extern const FormatCodec kBmpCodec;
extern const FormatCodec kJpegCodec;
extern const FormatCodec kTiffCodec;
extern const FormatCodec kPngCodec;
extern const FormatCodec kPcxCodec;
extern const FormatCodec kWbmpCodec;
extern const FormatCodec kGifCodec;

// The TIFF compression code written for a CompressionType: PackBits for ctPackbits and ctLZW,
// Group 4 for ctGroup4 and ctGroup3 (there is no LZW or Group 3 coder), none for ctNone and
// any other value.
uint16_t TiffCompressionFor(TOleEnum compressionType);
// The CompressionType a TIFF's compression code reads as: 3 ctGroup3, 4 ctGroup4, 5 ctLZW,
// 32773 ctPackbits, any other ctNone.
TOleEnum CompressionTypeOfTiff(uint16_t code);

}  // namespace vl::server

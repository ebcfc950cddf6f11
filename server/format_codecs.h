// The codecs of the formats built in, one FormatCodec each, defined in server/format_<type>.cpp
// and named in the rows of the format table (server/image_formats.cpp).
#pragma once

#include "server/image_formats.h"

namespace vl::server {

extern const FormatCodec kBmpCodec;
extern const FormatCodec kJpegCodec;

// Pixels per metre and dots per inch (0.0254 metre), rounded halves to even.
int32_t DpmToDpi(uint32_t pelsPerMetre);
uint32_t DpiToDpm(int32_t dpi);

}  // namespace vl::server

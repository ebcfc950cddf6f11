// The walk from a TIFF header to a page's directory, shared by the page reader and the probe; the
// directories themselves are read through the one walker of metadata/tiff_ifd.h.
#pragma once

#include <cstdint>

#include "platform/core/byte_reader.h"

namespace vl::tiff {

// Reads the header: "II" (little-endian) or "MM" (big-endian) and 42; EInvalidGraphic with
// `message` for anything else. Returns the byte order and leaves the reader at the first
// directory's offset.
bool ReadTiffHeader(ByteReader& r, const char16_t* message);

// The offset of page `page`'s directory (from 1; 1 or below give the first), following the chain
// from the first directory. EInvalidGraphic "TIFF file error - cannot find requested page" when
// the chain ends, loops back or breaks before it, and for pages past 65,535.
uint64_t FindPage(const ByteReader& r, bool bigEndian, uint64_t firstIfd, int32_t page);

}  // namespace vl::tiff

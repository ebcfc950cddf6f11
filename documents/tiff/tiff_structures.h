// The file structures of TIFF that the reader, the page count and the writer share: compression
// codes, photometric interpretations and limits. Field types and tag numbers are those EXIF
// shares (metadata/tiff_tags.h).
#pragma once

#include <cstdint>

#include "metadata/tiff_tags.h"

namespace vl::tiff {

// Compression codes.
inline constexpr uint16_t kCompressionNone = 1;
inline constexpr uint16_t kCompressionHuffman = 2;
inline constexpr uint16_t kCompressionGroup3 = 3;
inline constexpr uint16_t kCompressionGroup4 = 4;
inline constexpr uint16_t kCompressionLZW = 5;
inline constexpr uint16_t kCompressionJPEG = 6;
inline constexpr uint16_t kCompressionDeflate = 8;
inline constexpr uint16_t kCompressionPackBits = 32773;

// Photometric interpretations.
inline constexpr uint16_t kWhiteIsZero = 0;
inline constexpr uint16_t kBlackIsZero = 1;
inline constexpr uint16_t kRGB = 2;
inline constexpr uint16_t kPalette = 3;
inline constexpr uint16_t kSeparated = 5;
inline constexpr uint16_t kYCbCr = 6;

// ExtraSamples: an alpha sample that the colour samples are already multiplied by.
inline constexpr uint16_t kAssociatedAlpha = 1;

// A page counter is 16 bits wide: pages 1 to 65535 can be reached, and a page has at most 65535
// strips.
inline constexpr uint32_t kMaxPages = 65535;
inline constexpr uint32_t kMaxStrips = 65535;

}  // namespace vl::tiff

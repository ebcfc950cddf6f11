// The file structures of TIFF that the reader, the page count and the writer share: field types,
// tag numbers and the size of each field type's values.
#pragma once

#include <cstdint>

namespace vl::tiff {

// Field types.
inline constexpr uint16_t kByte = 1;
inline constexpr uint16_t kAscii = 2;
inline constexpr uint16_t kShort = 3;
inline constexpr uint16_t kLong = 4;
inline constexpr uint16_t kRational = 5;
inline constexpr uint16_t kUndefined = 7;
inline constexpr uint16_t kIFD = 13;

// Bytes of one value of a field type; 0 for a type the reader does not size.
constexpr uint32_t TypeSize(uint16_t type) {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
  }
}

// Tags.
inline constexpr uint16_t kImageWidth = 256;
inline constexpr uint16_t kImageLength = 257;
inline constexpr uint16_t kBitsPerSample = 258;
inline constexpr uint16_t kCompression = 259;
inline constexpr uint16_t kPhotometric = 262;
inline constexpr uint16_t kFillOrder = 266;
inline constexpr uint16_t kStripOffsets = 273;
inline constexpr uint16_t kSamplesPerPixel = 277;
inline constexpr uint16_t kRowsPerStrip = 278;
inline constexpr uint16_t kStripByteCounts = 279;
inline constexpr uint16_t kXResolution = 282;
inline constexpr uint16_t kYResolution = 283;
inline constexpr uint16_t kPlanarConfiguration = 284;
inline constexpr uint16_t kT4Options = 292;
inline constexpr uint16_t kResolutionUnit = 296;
inline constexpr uint16_t kPredictor = 317;
inline constexpr uint16_t kColorMap = 320;
inline constexpr uint16_t kInkSet = 332;
inline constexpr uint16_t kSampleFormat = 339;
inline constexpr uint16_t kNumberOfInks = 334;
inline constexpr uint16_t kXMP = 700;
inline constexpr uint16_t kIPTC = 33723;
inline constexpr uint16_t kPhotoshop = 34377;
inline constexpr uint16_t kICCProfile = 34675;
inline constexpr uint16_t kImageDescription = 270;
inline constexpr uint16_t kMake = 271;
inline constexpr uint16_t kModel = 272;
inline constexpr uint16_t kOrientation = 274;
inline constexpr uint16_t kSoftware = 305;
inline constexpr uint16_t kDateTime = 306;
inline constexpr uint16_t kArtist = 315;
inline constexpr uint16_t kWhitePoint = 318;
inline constexpr uint16_t kPrimaryChromaticities = 319;
inline constexpr uint16_t kYCbCrCoefficients = 529;
inline constexpr uint16_t kYCbCrSubSampling = 530;
inline constexpr uint16_t kYCbCrPositioning = 531;
inline constexpr uint16_t kReferenceBlackWhite = 532;
inline constexpr uint16_t kCopyright = 33432;
inline constexpr uint16_t kExifIFD = 34665;
inline constexpr uint16_t kGPSIFD = 34853;
inline constexpr uint16_t kInteropIFD = 40965;
inline constexpr uint16_t kMakerNote = 37500;
inline constexpr uint16_t kSubIFDs = 330;
inline constexpr uint16_t kGlobalParametersIFD = 400;
inline constexpr uint16_t kFreeOffsets = 288;
inline constexpr uint16_t kFreeByteCounts = 289;
inline constexpr uint16_t kTileOffsets = 324;
inline constexpr uint16_t kTileByteCounts = 325;
inline constexpr uint16_t kJPEGInterchangeFormat = 513;
inline constexpr uint16_t kJPEGInterchangeFormatLength = 514;
inline constexpr uint16_t kJPEGQTables = 519;
inline constexpr uint16_t kJPEGDCTables = 520;
inline constexpr uint16_t kJPEGACTables = 521;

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

// A directory is a 2-byte entry count, 12-byte entries and a 4-byte next offset.
inline constexpr uint64_t kEntrySize = 12;

// A page counter is 16 bits wide: pages 1 to 65535 can be reached, and a page has at most 65535
// strips.
inline constexpr uint32_t kMaxPages = 65535;
inline constexpr uint32_t kMaxStrips = 65535;

}  // namespace vl::tiff

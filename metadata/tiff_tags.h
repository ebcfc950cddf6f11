// The TIFF structures that EXIF blocks and TIFF files share: field types with the size of their
// values, and the numbers of the tags either of them names. The EXIF tag table gives the tags it
// knows their names, value types and counts; the TIFF reader and writer take theirs from here and
// from that table, so that a number is written once.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

namespace vl::tiff {

// Field types.
inline constexpr uint16_t kByte = 1;
inline constexpr uint16_t kAscii = 2;
inline constexpr uint16_t kShort = 3;
inline constexpr uint16_t kLong = 4;
inline constexpr uint16_t kRational = 5;
inline constexpr uint16_t kSByte = 6;
inline constexpr uint16_t kUndefined = 7;
inline constexpr uint16_t kSShort = 8;
inline constexpr uint16_t kSLong = 9;
inline constexpr uint16_t kSRational = 10;
inline constexpr uint16_t kFloat = 11;
inline constexpr uint16_t kDouble = 12;
inline constexpr uint16_t kIFD = 13;
// The 8-byte types of BigTIFF, which a classic file has no place for.
inline constexpr uint16_t kLong8 = 16;
inline constexpr uint16_t kSLong8 = 17;
inline constexpr uint16_t kIFD8 = 18;

// Bytes of one value of a field type; 0 for a type whose size is not known. The BigTIFF types are
// sized only when asked for (bigTiff): a TIFF page takes them for unknown types and leaves such
// entries out, while an EXIF block carries them through as the camera wrote them.
constexpr uint32_t TypeSize(uint16_t type, bool bigTiff = false) {
  switch (type) {
    case kByte: case kAscii: case kSByte: case kUndefined: return 1;
    case kShort: case kSShort: return 2;
    case kLong: case kSLong: case kFloat: case kIFD: return 4;
    case kRational: case kSRational: case kDouble: return 8;
    case kLong8: case kSLong8: case kIFD8: return bigTiff ? 8 : 0;
    default: return 0;
  }
}

// Bytes of one number of a field type as it turns round with the byte order: a rational's
// numerator and denominator each on its own.
constexpr uint32_t ElementSize(uint16_t type, bool bigTiff = false) {
  return type == kRational || type == kSRational ? 4 : TypeSize(type, bigTiff);
}

// Numbers of `width` bytes turned into the other byte order (a partial number at the end stays as
// it is).
inline void SwapNumbers(std::span<uint8_t> bytes, uint32_t width) {
  if (width <= 1) return;
  for (size_t i = 0; i + width <= bytes.size(); i += width) std::reverse(bytes.begin() + ptrdiff_t(i), bytes.begin() + ptrdiff_t(i + width));
}

// Values of a field type turned into the other byte order, number by number.
inline void SwapElements(uint16_t type, std::span<uint8_t> bytes, bool bigTiff = false) {
  SwapNumbers(bytes, ElementSize(type, bigTiff));
}

// Tags of the image directory.
inline constexpr uint16_t kImageWidth = 256;
inline constexpr uint16_t kImageLength = 257;
inline constexpr uint16_t kBitsPerSample = 258;
inline constexpr uint16_t kCompression = 259;
inline constexpr uint16_t kPhotometric = 262;
inline constexpr uint16_t kFillOrder = 266;
inline constexpr uint16_t kImageDescription = 270;
inline constexpr uint16_t kMake = 271;
inline constexpr uint16_t kModel = 272;
inline constexpr uint16_t kStripOffsets = 273;
inline constexpr uint16_t kOrientation = 274;
inline constexpr uint16_t kSamplesPerPixel = 277;
inline constexpr uint16_t kRowsPerStrip = 278;
inline constexpr uint16_t kStripByteCounts = 279;
inline constexpr uint16_t kXResolution = 282;
inline constexpr uint16_t kYResolution = 283;
inline constexpr uint16_t kPlanarConfiguration = 284;
inline constexpr uint16_t kFreeOffsets = 288;
inline constexpr uint16_t kFreeByteCounts = 289;
inline constexpr uint16_t kT4Options = 292;
inline constexpr uint16_t kResolutionUnit = 296;
inline constexpr uint16_t kSoftware = 305;
inline constexpr uint16_t kDateTime = 306;
inline constexpr uint16_t kArtist = 315;
inline constexpr uint16_t kPredictor = 317;
inline constexpr uint16_t kWhitePoint = 318;
inline constexpr uint16_t kPrimaryChromaticities = 319;
inline constexpr uint16_t kColorMap = 320;
inline constexpr uint16_t kTileOffsets = 324;
inline constexpr uint16_t kTileByteCounts = 325;
inline constexpr uint16_t kSubIFDs = 330;
inline constexpr uint16_t kInkSet = 332;
inline constexpr uint16_t kNumberOfInks = 334;
inline constexpr uint16_t kExtraSamples = 338;
inline constexpr uint16_t kSampleFormat = 339;
inline constexpr uint16_t kGlobalParametersIFD = 400;
inline constexpr uint16_t kJPEGInterchangeFormat = 513;
inline constexpr uint16_t kJPEGInterchangeFormatLength = 514;
inline constexpr uint16_t kJPEGQTables = 519;
inline constexpr uint16_t kJPEGDCTables = 520;
inline constexpr uint16_t kJPEGACTables = 521;
inline constexpr uint16_t kYCbCrCoefficients = 529;
inline constexpr uint16_t kYCbCrSubSampling = 530;
inline constexpr uint16_t kYCbCrPositioning = 531;
inline constexpr uint16_t kReferenceBlackWhite = 532;
inline constexpr uint16_t kXMP = 700;
inline constexpr uint16_t kKodakIFD = 33424;
inline constexpr uint16_t kCopyright = 33432;
inline constexpr uint16_t kIPTC = 33723;
inline constexpr uint16_t kPhotoshop = 34377;
inline constexpr uint16_t kExifIFD = 34665;
inline constexpr uint16_t kICCProfile = 34675;
inline constexpr uint16_t kGPSIFD = 34853;

// Tags of the Exif and GPS directories that the code names.
inline constexpr uint16_t kMakerNote = 37500;
inline constexpr uint16_t kUserComment = 37510;
inline constexpr uint16_t kPixelXDimension = 40962;
inline constexpr uint16_t kPixelYDimension = 40963;
inline constexpr uint16_t kInteropIFD = 40965;
inline constexpr uint16_t kGainControl = 41991;
inline constexpr uint16_t kGPSProcessingMethod = 27;
inline constexpr uint16_t kGPSAreaInformation = 28;

// A directory is a 2-byte entry count, 12-byte entries and a 4-byte next offset.
inline constexpr uint64_t kEntrySize = 12;

}  // namespace vl::tiff

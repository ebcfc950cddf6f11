/*
 * Holds the fixed tag table, one row per known tag with its name, tag code, value type ordinal,
 * directory and expected count, and answers lookups against it. A lookup by code returns a name,
 * and a lookup by name returns the TIFF field type, the count or the whole row. Each lookup scans
 * the rows in table order and stops at the first match, so row order decides which row wins when
 * two rows match. FieldTypeOf turns a row's TIFDDataType into the field type code of a directory
 * entry, and the value encoder uses it for that.
 */
#include "metadata/exif.h"
#include "metadata/tiff_tags.h"
#include "platform/core/strings.h"

namespace vl {

namespace {

// The tags of TIFF 6.0 and EXIF 2.2 the system knows (GPS attributes numbered within the GPS
// directory), the Windows XP tags and TimeZoneOffset. Where a row departs from the published
// definitions it is on purpose: GainControl is RATIONAL, the four image sizes are SHORT (the writer
// takes LONG for a size that needs it), the XP tags are BYTE tags of IFD0 with count 1 (any count
// is accepted when set). The unnamed row 31 is a placeholder that no file tag or name ever
// reaches.
constexpr TExifLookup kTable = {{
    {u"ImageDescription", tiff::kImageDescription, ifdASCII, ttTIFF, 0},
    {u"Make", tiff::kMake, ifdASCII, ttTIFF, 0},
    {u"Model", tiff::kModel, ifdASCII, ttTIFF, 0},
    {u"Orientation", tiff::kOrientation, ifdShort, ttTIFF, 1},
    {u"XResolution", tiff::kXResolution, ifdRational, ttTIFF, 1},
    {u"YResolution", tiff::kYResolution, ifdRational, ttTIFF, 1},
    {u"ResolutionUnit", tiff::kResolutionUnit, ifdShort, ttTIFF, 1},
    {u"Software", tiff::kSoftware, ifdASCII, ttTIFF, 0},
    {u"DateTime", tiff::kDateTime, ifdASCII, ttTIFF, 20},
    {u"WhitePoint", tiff::kWhitePoint, ifdRational, ttTIFF, 2},
    {u"PrimaryChromaticities", tiff::kPrimaryChromaticities, ifdRational, ttTIFF, 6},
    {u"YCbCrCoefficients", tiff::kYCbCrCoefficients, ifdRational, ttTIFF, 3},
    {u"YCbCrPositioning", tiff::kYCbCrPositioning, ifdShort, ttTIFF, 1},
    {u"ReferenceBlackWhite", tiff::kReferenceBlackWhite, ifdRational, ttTIFF, 6},
    {u"Copyright", tiff::kCopyright, ifdASCII, ttTIFF, 0},
    {u"ExposureTime", 0x829A, ifdRational, ttExif, 1},
    {u"FNumber", 0x829D, ifdRational, ttExif, 1},
    {u"ExposureProgram", 0x8822, ifdShort, ttExif, 1},
    {u"ISOSpeedRatings", 0x8827, ifdShort, ttExif, 0},
    {u"ExifVersion", 0x9000, ifdUndefined, ttExif, 4},
    {u"DateTimeOriginal", 0x9003, ifdASCII, ttExif, 20},
    {u"DateTimeDigitized", 0x9004, ifdASCII, ttExif, 20},
    {u"ComponentsConfiguration", 0x9101, ifdUndefined, ttExif, 0},
    {u"CompressedBitsPerPixel", 0x9102, ifdRational, ttExif, 1},
    {u"ShutterSpeedValue", 0x9201, ifdSRational, ttExif, 1},
    {u"ApertureValue", 0x9202, ifdRational, ttExif, 1},
    {u"FlashPixVersion", 0xA000, ifdUndefined, ttExif, 4},
    {u"ColorSpace", 0xA001, ifdShort, ttExif, 1},
    {u"PixelXDimension", tiff::kPixelXDimension, ifdShort, ttExif, 1},
    {u"PixelYDimension", tiff::kPixelYDimension, ifdShort, ttExif, 1},
    {u"", 0xFFFF, ifdByte, ttTIFF, 0},
    {u"UserComment", tiff::kUserComment, ifdUndefined, ttExif, 0},
    {u"RelatedSoundFile", 0xA004, ifdASCII, ttExif, 13},
    {u"SubSecTime", 0x9290, ifdASCII, ttExif, 0},
    {u"SubSecTimeOriginal", 0x9291, ifdASCII, ttExif, 0},
    {u"SubSecTimeDigitized", 0x9292, ifdASCII, ttExif, 0},
    {u"SpectralSensitivity", 0x8824, ifdASCII, ttExif, 0},
    {u"OECF", 0x8828, ifdUndefined, ttExif, 0},
    {u"BrightnessValue", 0x9203, ifdSRational, ttExif, 1},
    {u"ExposureBiasValue", 0x9204, ifdSRational, ttExif, 1},
    {u"MaxApertureValue", 0x9205, ifdRational, ttExif, 1},
    {u"SubjectDistance", 0x9206, ifdRational, ttExif, 1},
    {u"MeteringMode", 0x9207, ifdShort, ttExif, 1},
    {u"LightSource", 0x9208, ifdShort, ttExif, 1},
    {u"Flash", 0x9209, ifdShort, ttExif, 1},
    {u"FocalLength", 0x920A, ifdRational, ttExif, 1},
    {u"FlashEnergy", 0xA20B, ifdRational, ttExif, 1},
    {u"SpatialFrequencyResponse", 0xA20C, ifdUndefined, ttExif, 0},
    {u"FocalPlaneXResolution", 0xA20E, ifdRational, ttExif, 1},
    {u"FocalPlaneYResolution", 0xA20F, ifdRational, ttExif, 1},
    {u"FocalPlaneResolutionUnit", 0xA210, ifdShort, ttExif, 1},
    {u"SubjectLocation", 0xA214, ifdShort, ttExif, 2},
    {u"ExposureIndex", 0xA215, ifdRational, ttExif, 1},
    {u"SensingMethod", 0xA217, ifdShort, ttExif, 1},
    {u"FileSource", 0xA300, ifdUndefined, ttExif, 1},
    {u"SceneType", 0xA301, ifdUndefined, ttExif, 1},
    {u"CFAPattern", 0xA302, ifdUndefined, ttExif, 0},
    {u"GPSVersionID", 0x0000, ifdByte, ttGPS, 4},
    {u"GPSLatitudeRef", 0x0001, ifdASCII, ttGPS, 2},
    {u"GPSLatitude", 0x0002, ifdRational, ttGPS, 3},
    {u"GPSLongitudeRef", 0x0003, ifdASCII, ttGPS, 2},
    {u"GPSLongitude", 0x0004, ifdRational, ttGPS, 3},
    {u"GPSAltitudeRef", 0x0005, ifdByte, ttGPS, 1},
    {u"GPSAltitude", 0x0006, ifdRational, ttGPS, 1},
    {u"GPSTimeStamp", 0x0007, ifdRational, ttGPS, 3},
    {u"GPSSatellites", 0x0008, ifdASCII, ttGPS, 0},
    {u"GPSStatus", 0x0009, ifdASCII, ttGPS, 0},
    {u"GPSMeasureMode", 0x000A, ifdASCII, ttGPS, 2},
    {u"GPSDOP", 0x000B, ifdRational, ttGPS, 1},
    {u"GPSSpeedRef", 0x000C, ifdASCII, ttGPS, 2},
    {u"GPSSpeed", 0x000D, ifdRational, ttGPS, 1},
    {u"GPSTrackRef", 0x000E, ifdASCII, ttGPS, 2},
    {u"GPSTrack", 0x000F, ifdRational, ttGPS, 1},
    {u"GPSImgDirectionRef", 0x0010, ifdASCII, ttGPS, 2},
    {u"GPSImgDirection", 0x0011, ifdRational, ttGPS, 1},
    {u"GPSMapDatum", 0x0012, ifdASCII, ttGPS, 0},
    {u"GPSDestLatitudeRef", 0x0013, ifdASCII, ttGPS, 2},
    {u"GPSDestLatitude", 0x0014, ifdRational, ttGPS, 3},
    {u"GPSDestLongitudeRef", 0x0015, ifdASCII, ttGPS, 2},
    {u"GPSDestLongitude", 0x0016, ifdRational, ttGPS, 3},
    {u"GPSDestBearingRef", 0x0017, ifdASCII, ttGPS, 2},
    {u"GPSDestBearing", 0x0018, ifdRational, ttGPS, 1},
    {u"GPSDestDistanceRef", 0x0019, ifdASCII, ttGPS, 2},
    {u"GPSDestDistance", 0x001A, ifdRational, ttGPS, 1},
    {u"ImageWidth", tiff::kImageWidth, ifdShort, ttTIFF, 1},
    {u"ImageLength", tiff::kImageLength, ifdShort, ttTIFF, 1},
    {u"BitsPerSample", tiff::kBitsPerSample, ifdShort, ttTIFF, 3},
    {u"Compression", tiff::kCompression, ifdShort, ttTIFF, 1},
    {u"PhotometricInterpretation", tiff::kPhotometric, ifdShort, ttTIFF, 1},
    {u"SamplesPerPixel", tiff::kSamplesPerPixel, ifdShort, ttTIFF, 1},
    {u"PlanarConfiguration", tiff::kPlanarConfiguration, ifdShort, ttTIFF, 1},
    {u"YCbCrSubSampling", tiff::kYCbCrSubSampling, ifdShort, ttTIFF, 2},
    {u"Artist", tiff::kArtist, ifdASCII, ttTIFF, 0},
    {u"ImageUniqueID", 0xA420, ifdASCII, ttExif, 33},
    {u"SubjectArea", 0x9214, ifdShort, ttExif, 4},
    {u"CustomRendered", 0xA401, ifdShort, ttExif, 1},
    {u"ExposureMode", 0xA402, ifdShort, ttExif, 1},
    {u"WhiteBalance", 0xA403, ifdShort, ttExif, 1},
    {u"DigitalZoomRatio", 0xA404, ifdRational, ttExif, 1},
    {u"FocalLengthIn35mmFilm", 0xA405, ifdShort, ttExif, 1},
    {u"SceneCaptureType", 0xA406, ifdShort, ttExif, 1},
    {u"GainControl", tiff::kGainControl, ifdRational, ttExif, 1},
    {u"Contrast", 0xA408, ifdShort, ttExif, 1},
    {u"Saturation", 0xA409, ifdShort, ttExif, 1},
    {u"Sharpness", 0xA40A, ifdShort, ttExif, 1},
    {u"DeviceSettingDescription", 0xA40B, ifdUndefined, ttExif, 0},
    {u"SubjectDistanceRange", 0xA40C, ifdShort, ttExif, 1},
    {u"GPSProcessingMethod", tiff::kGPSProcessingMethod, ifdUndefined, ttGPS, 0},
    {u"GPSAreaInformation", tiff::kGPSAreaInformation, ifdUndefined, ttGPS, 0},
    {u"GPSDateStamp", 0x001D, ifdASCII, ttGPS, 11},
    {u"GPSDifferential", 0x001E, ifdShort, ttGPS, 1},
    {u"XPTitle", 0x9C9B, ifdByte, ttTIFF, 1},
    {u"XPComments", 0x9C9C, ifdByte, ttTIFF, 1},
    {u"XPAuthor", 0x9C9D, ifdByte, ttTIFF, 1},
    {u"XPKeywords", 0x9C9E, ifdByte, ttTIFF, 1},
    {u"XPSubject", 0x9C9F, ifdByte, ttTIFF, 1},
    {u"JpegInterchangeFormat", tiff::kJPEGInterchangeFormat, ifdLong, ttThumbnail, 1},
    {u"JpegInterchangeFormatLength", tiff::kJPEGInterchangeFormatLength, ifdLong, ttThumbnail, 1},
    {u"TimeZoneOffset", 0x882A, ifdSShort, ttExif, 1},
}};

}  // namespace

// Gives other code, such as the writer's name lookup, the same rows these functions scan. The
// table is constexpr with static storage, so the reference stays valid for the life of the
// program.
const TExifLookup& ExifLookupTable() { return kTable; }

uint16_t FieldTypeOf(TIFDDataType type) {
  using namespace tiff;
  // The array is indexed by the TIFDDataType ordinal, so its order must follow the enum's. For
  // example, ifdByte (ordinal 0) gives kByte, and ifdSShort (ordinal 7, although its TIFF code is
  // 8) gives kSShort. A new enumerator needs its code added here at the same position.
  static constexpr uint16_t kFieldTypes[] = {kByte, kAscii, kShort, kLong, kRational, kUndefined, kSRational, kSShort};
  // The type must be one of the eight enumerators, because the array has no element past ordinal
  // 7.
  return kFieldTypes[type];
}

// The code is matched on its own, without its directory, so when rows of different directories
// share a code, the first such row in the table gives the name. The placeholder row's code 0xFFFF
// yields the empty name, which is also the result for a code the table lacks.
WideString TExif::GetTagName(uint16_t code) {
  for (const auto& row : kTable)
    if (row.Code == code) return row.TagName;
  return {};
}

// The empty name names no tag: the table's unnamed placeholder row is not one a caller can mean.
uint8_t TExif::GetDataType(const WideString& tagName) {
  // Returns 0, which no TIFF field type uses, for both an empty and an unknown name. A match
  // returns the field type through FieldTypeOf: for example, "Orientation" is ifdShort and comes
  // back as 3.
  if (tagName.empty()) return 0;
  // Names are compared with SameText, as the writer does, whereas FindLookup compares them
  // exactly.
  for (const auto& row : kTable)
    if (SameText(row.TagName, tagName)) return uint8_t(FieldTypeOf(row.DataType));
  return 0;
}

int TExif::GetDataCount(const WideString& tagName) {
  // A result of 0 is ambiguous. It comes back for an empty or unknown name, and also for rows
  // whose count is left open at 0, such as "Make" or "UserComment". "DateTime", by contrast,
  // returns 20, the size the encoder fills its text up to.
  if (tagName.empty()) return 0;
  for (const auto& row : kTable)
    if (SameText(row.TagName, tagName)) return row.Count;
  return 0;
}

// Compares with == rather than SameText, so a name that differs only in case finds no row. The
// returned pointer addresses a row of the static table, and nullptr means no row has exactly that
// name.
const TExifLookupRecord* TExif::FindLookup(const WideString& tagName) {
  for (const auto& row : kTable)
    if (row.TagName == tagName) return &row;
  return nullptr;
}

}  // namespace vl

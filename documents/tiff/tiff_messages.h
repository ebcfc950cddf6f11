// The texts of the TIFF unit's failures, shared by the code and its tests.
#pragma once

namespace vl::tiffmsg {

// Reader.
inline constexpr const char16_t* kNotTiff = u"File is not TIFF format";
// The "missing" texts are for a page without a required tag; the "Error in TIFF file ... data"
// texts that follow are for a tag that is present but whose data is refused.
inline constexpr const char16_t* kPageNotFound = u"TIFF file error - cannot find requested page";
inline constexpr const char16_t* kMissingSize = u"TIFF file has missing image Width/Height";
inline constexpr const char16_t* kMissingPhotometric = u"TIFF file has missing PhotometricInterpretation data";
inline constexpr const char16_t* kMissingStripOffsets = u"TIFF file has missing StripOffsets data";
inline constexpr const char16_t* kMissingStripByteCounts = u"TIFF file has missing StripByteCounts data";
// Unlike kMissingStripOffsets and kMissingStripByteCounts, this text is for strip tags that are
// present but whose counts do not agree.
inline constexpr const char16_t* kStripCounts = u"TIFF file has errors in strip counts";
inline constexpr const char16_t* kImageWidth = u"Error in TIFF file ImageWidth data";
inline constexpr const char16_t* kImageLength = u"Error in TIFF file ImageLength data";
inline constexpr const char16_t* kBitsPerSample = u"Error in TIFF file BitsPerSample data";
inline constexpr const char16_t* kCompression = u"Error in TIFF file Compression data";
// This text is for PhotometricInterpretation data that cannot be read; kPhotometricValue is for a
// value that was read but is not one the decoder handles.
inline constexpr const char16_t* kPhotometric = u"Error in TIFF file PhotometricInterpretation data";
inline constexpr const char16_t* kFillOrder = u"Error in TIFF file FillOrder data";
inline constexpr const char16_t* kStripOffsets = u"Error in TIFF file StripOffsets data";
inline constexpr const char16_t* kSamplesPerPixel = u"Error in TIFF file SamplesPerPixel data";
inline constexpr const char16_t* kRowsPerStrip = u"Error in TIFF file RowsPerStrip data";
inline constexpr const char16_t* kStripByteCounts = u"Error in TIFF file StripByteCounts data";
inline constexpr const char16_t* kXResolution = u"Error in TIFF file XResolution data";
inline constexpr const char16_t* kYResolution = u"Error in TIFF file YResolution data";
inline constexpr const char16_t* kPlanarConfiguration = u"Error in TIFF file PlanarConfiguration data";
inline constexpr const char16_t* kResolutionUnit = u"Error in TIFF file ResolutionUnit data";
inline constexpr const char16_t* kPredictor = u"Error in TIFF file Predictor data";
inline constexpr const char16_t* kColorMap = u"Error in TIFF file ColorMap data";
inline constexpr const char16_t* kInkSet = u"Error in TIFF file InkSet data";
inline constexpr const char16_t* kNumberOfInks = u"Error in TIFF file NumberOfInks data";
inline constexpr const char16_t* kXMP = u"Error in TIFF file XMP data";
inline constexpr const char16_t* kT4Options = u"Error in TIFF file T4Options data";

// Decoder.
inline constexpr const char16_t* kBilevel = u"TIFF file error in bilevel image data";
// The "error in ... image data" texts name the photometric kind being decoded: bilevel, grayscale,
// RGB or palette.
inline constexpr const char16_t* kGrayscale = u"TIFF file error in grayscale image data";
inline constexpr const char16_t* kUnknownFormat = u"TIFF file has unknown or unsupported format";
inline constexpr const char16_t* kRGB = u"TIFF file error in RGB image data";
inline constexpr const char16_t* kPalette = u"TIFF file error in palette image data";
// Separated (5) and YCbCr (6) are photometric values that were recognised but refused, so their
// texts say "not supported" rather than "error".
inline constexpr const char16_t* kSeparated = u"TIFF file Separated image format not supported";
inline constexpr const char16_t* kYCbCr = u"TIFF file YCbCr format not supported";
inline constexpr const char16_t* kPhotometricValue = u"TIFF file PhotometricInterpretation value not supported";
// Each of the three compression texts names its own case: LZW, JPEG, and any other code the
// decoder does not take.
inline constexpr const char16_t* kNoLZW = u"Reading of LZW-compressed files not supported";
inline constexpr const char16_t* kJPEG = u"JPEG Compression not supported";
inline constexpr const char16_t* kUnknownCompression = u"Unknown or unsupported Compression method";
inline constexpr const char16_t* kCorrupted = u"TIFF file image data corrupted";
// kCorrupted, kChecksum and kOverrun are three separate texts that the decoder can raise while
// unpacking image data.
inline constexpr const char16_t* kChecksum = u"TIFF file checksum error";
inline constexpr const char16_t* kOverrun = u"Abort Group4 read";

// Page insertion.
inline constexpr const char16_t* kSourceCorrupt = u"Source file is corrupt";

// Writer, and pages copied from one file into another.
inline constexpr const char16_t* kTooLarge = u"TIFF file would be larger than 4 GB";
// A TIFF file stores all its data in one byte order. This text is for a page whose data cannot be
// rewritten when it is copied into a file of the other order.
inline constexpr const char16_t* kByteOrder = u"TIFF page data cannot be turned to the other byte order";
// This text is for a page that cannot be copied because it uses old-style JPEG tables.
inline constexpr const char16_t* kOldJPEGTables = u"TIFF page with old-style JPEG tables cannot be copied";

// Page count and probe.
inline constexpr const char16_t* kDataNotTiff = u"Data is not in TIFF format";
// kNotTiff names a file, while kDataNotTiff names data in memory. This last text is for a URL that
// could not be reached.
inline constexpr const char16_t* kCannotAccessURL = u"Cannot access TIF file at given URL.";

}  // namespace vl::tiffmsg

// Texts of the errors the graphics layer raises. Codecs that answer an unsupported slot with a
// text of their own (a full stop added, say) override the slot and raise theirs.
#pragma once

namespace vl::msg {

// Graphic base class.
inline constexpr const char16_t* kFunctionNotSupported = u"Function not supported";
inline constexpr const char16_t* kClipboardNotSupported = u"Clipboard functions not supported";

// Bitmap.
inline constexpr const char16_t* kScanLineOutOfRange = u"Scan line index out of range";
inline constexpr const char16_t* kInvalidBitmapSize = u"Invalid bitmap size";
inline constexpr const char16_t* kBitmapTooLarge = u"Bitmap is too large";
inline constexpr const char16_t* kInvalidPalette = u"Invalid palette";

// BMP files. "Invalid bitmap" is the system's own text for a stream that is no BMP; the others
// say what is wrong with a BMP that is one.
inline constexpr const char16_t* kInvalidBitmap = u"Invalid bitmap";
inline constexpr const char16_t* kUnsupportedBitmap = u"Unsupported bitmap format";
inline constexpr const char16_t* kInvalidColourTable = u"Invalid bitmap colour table";
inline constexpr const char16_t* kBitmapTruncated = u"Bitmap data is truncated";

// JPEG coding. The codec's other errors carry libjpeg's own texts.
inline constexpr const char16_t* kJpegTooLarge = u"JPEG image is too large";
inline constexpr const char16_t* kJpegTooManyScans = u"JPEG image has too many scans";
inline constexpr const char16_t* kJpegDataTooShort = u"JPEG data is too short for the image size";

// Handle table.
inline constexpr const char16_t* kInvalidHandle = u"Invalid handle";
inline constexpr const char16_t* kOutOfHandles = u"Out of handles";

}  // namespace vl::msg

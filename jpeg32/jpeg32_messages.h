// Texts of the errors the 32-bit JPEG class raises. Tests use the same constants.
#pragma once

namespace vl::jpeg32::msg {

// Followed by the codec's message code.
inline constexpr const char16_t* kJpegError = u"JPEG error #";
inline constexpr const char16_t* kCannotChangeSize = u"Cannot change the size of a JPEG image";
// A metadata rewrite whose EXIF block cannot be built.
inline constexpr const char16_t* kErrorWritingFile = u"Error writing file.";
// A JPEG whose segments end, or are damaged, before its frame or first scan.
inline constexpr const char16_t* kError = u"Error";

}  // namespace vl::jpeg32::msg

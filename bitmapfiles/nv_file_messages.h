// Texts of the errors the general-purpose bitmap's file, address and metadata roads raise.
#pragma once

namespace vl::msg {

// Raised on the file road for an unknown first byte; the byte road uses the next text.
inline constexpr const char16_t* kNvFileNotSupported = u"File is not a supported graphics format";
inline constexpr const char16_t* kNvDataNotSupported = u"Data is not in a supported graphics format";
// Raised for a GIF while UseLZW is off.
inline constexpr const char16_t* kNvGifNotSupported = u"File format not supported";
inline constexpr const char16_t* kNvReadBinaryFailed = u"The ReadBinary method has failed to read an image.";
inline constexpr const char16_t* kNvExtensionNotSupported = u"File extension is not a supported graphics format";
inline constexpr const char16_t* kNvLoadFromURLFailed = u"The LoadFromURL method has failed to read an image.";
// ReadMetaData raises this for any type other than JPEG or TIFF, including an empty file.
inline constexpr const char16_t* kNvNotJpegOrTiff = u"File is not in JPEG or TIFF format";

}  // namespace vl::msg

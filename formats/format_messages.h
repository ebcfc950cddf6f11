// Texts of the failures of the registry of formats and of its decoders, and the texts the roads
// that walk it share; the tests use the same constants.
#pragma once

namespace vl::formatmsg {

// A type code or type name of no format.
inline constexpr const char16_t* kUnsupportedImageType = u"Image type specified is not a supported format.";
// The JPEG class could not read the data (the platform's graphics error of an unreadable file).
inline constexpr const char16_t* kJpegUnreadable = u"The file is corrupt or not in the correct format.";
// A frame number past a GIF's frames.
inline constexpr const char16_t* kNotEnoughFrames = u"Not enough frames in the GIF image.";
// A PDF without one image the reader can decode, and an image number past them.
inline constexpr const char16_t* kNoImagesFound = u"No images found in file.";
inline constexpr const char16_t* kImageIndexOutOfRange = u"Index out of range.";

// What the metadata roads of both objects (the Manage object and the general-purpose bitmap) say
// of a file whose records they cannot read, and of a JPEG whose metadata they cannot rewrite.
inline constexpr const char16_t* kReadMetaDataFailed =
    u"Error reading file. It may be corrupt or not in the correct format.";
inline constexpr const char16_t* kOverwriteMetaData = u"Error overwriting JPEG Meta Data.";

}  // namespace vl::formatmsg

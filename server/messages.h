// Message texts of the scripting object's own failures, shared by the members and the tests. The
// texts of the registry of formats are in formats/format_messages.h, those of the codecs with the
// codecs.
#pragma once

namespace vl::server::msg {

inline constexpr const char16_t* kNoImageLoaded = u"No image loaded.";
inline constexpr const char16_t* kNoImageInComponent = u"No image loaded in the component.";
inline constexpr const char16_t* kInvalidFileType = u"Invalid file type.";
inline constexpr const char16_t* kIndexOutOfRange = u"Index out of range";
inline constexpr const char16_t* kValueRange0To255 = u"Value must be in the range 0..255";
inline constexpr const char16_t* kIndexOutOfRangeDot = u"Index out of range.";
inline constexpr const char16_t* kSelectionOutside = u"Selection coordinates outside the image.";
inline constexpr const char16_t* kSelectionInvalid = u"Selection coordinates are invalid.";
inline constexpr const char16_t* kMaxSizeZero = u"MaxWidth or MaxHeight must not be zero.";
inline constexpr const char16_t* kIntegerOverflow = u"Integer overflow";

// Alpha channel.
inline constexpr const char16_t* kNoAlphaChannel = u"No alpha channel.";
inline constexpr const char16_t* kNoAlphaChannelToSave = u"No alpha channel to save.";
inline constexpr const char16_t* kAlphaMaskSize = u"Alpha mask is a different size to existing image.";

// Drawing.
inline constexpr const char16_t* kInvalidColour = u"Invalid colour";
inline constexpr const char16_t* kBrushNotLoaded = u"The bitmap for the brush could not be loaded.";

// Input and output roads.
inline constexpr const char16_t* kEmptyInput = u"Empty input file or stream.";
inline constexpr const char16_t* kInvalidImageType = u"Invalid image type.";
inline constexpr const char16_t* kReadURLFailed = u"The ReadURL method has failed to read an image.";
// An empty image written as BMP, GIF, WBMP or TIFF, as the PNG and PCX encoders refuse one.
inline constexpr const char16_t* kBmpEmpty = u"Cannot save - BMP image is empty.";
inline constexpr const char16_t* kGifEmpty = u"Cannot save - GIF image is empty.";
inline constexpr const char16_t* kWbmpEmpty = u"Cannot save - WBMP image is empty.";
inline constexpr const char16_t* kTifEmpty = u"Cannot save - TIF image is empty.";

// Metadata members.
inline constexpr const char16_t* kNoRegionImageSize = u"No image loaded and no image size known.";
inline constexpr const char16_t* kOverwriteMetaDataBin = u"Error overwriting JPEG meta data.";
inline constexpr const char16_t* kDeleteTrailingData = u"Error deleting trailing JPEG Meta Data.";
inline constexpr const char16_t* kDeleteTrailingDataBin = u"Error deleting trailing JPEG meta data.";

}  // namespace vl::server::msg

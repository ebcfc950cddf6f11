// Message texts of the raster codecs, shared by the codecs and their tests.
#pragma once

namespace vl::msg {

// PNG.
inline constexpr const char16_t* kPngSignature = u"Image does not have a valid PNG signature.";
inline constexpr const char16_t* kPngInvalid = u"Image is not a valid PNG.";
inline constexpr const char16_t* kPngCrc = u"Invalid CRC in PNG image.";
inline constexpr const char16_t* kPngNoImageData = u"Image is not a valid PNG - no image data.";
inline constexpr const char16_t* kPngConversion = u"Conversion not supported";
// Our own: an image of no pixels makes no PNG.
inline constexpr const char16_t* kPngEmpty = u"Cannot save - PNG image is empty.";

// PCX.
inline constexpr const char16_t* kPcxInvalid = u"Invalid PCX File";
inline constexpr const char16_t* kPcxReadError = u"Error reading PCX file.";
// Our own: the writer's refusals.
inline constexpr const char16_t* kPcxEmpty = u"Cannot save - PCX image is empty.";
inline constexpr const char16_t* kPcxTooLarge = u"Image is too large for a PCX file.";

// WBMP: its class answers the unsupported slots with texts of its own, full stop included.
inline constexpr const char16_t* kWbmpReadError = u"Error reading WBMP file.";
inline constexpr const char16_t* kWbmpFunctionNotSupported = u"Function not supported.";
inline constexpr const char16_t* kWbmpClipboardNotSupported = u"Clipboard functions not supported.";

// GIF: reading.
inline constexpr const char16_t* kGifInvalidFile = u"Invalid file.";
inline constexpr const char16_t* kGifUndefinedAppExtension = u"Error reading GIF - undefined application extension.";
inline constexpr const char16_t* kGifFrameIndexOutOfRange = u"Frame index out of range.";

// GIF: writing.
inline constexpr const char16_t* kGifNoImages = u"GIF contains no images.";
inline constexpr const char16_t* kGifFormatNotSupported = u"File format not supported.";
inline constexpr const char16_t* kGifFrameEmpty = u"Frame is empty.";

// GIF: the image model and its colour tables.
inline constexpr const char16_t* kGifDirectLoadSave = u"Direct loading and saving not supported.";
inline constexpr const char16_t* kGifAssignmentNotSupported = u"Assignment not supported.";
// InsertFrame says it without a full stop, every other frame index check with one.
inline constexpr const char16_t* kGifInsertIndexOutOfRange = u"Index out of range";
inline constexpr const char16_t* kGifIndexOutOfRange = u"Index out of range.";
inline constexpr const char16_t* kGifRemoteURLFailure = u"Failure to read an image from the remote URL.";
inline constexpr const char16_t* kGifColourIndexOutOfRange = u"Colour index out of range.";
inline constexpr const char16_t* kGifNoGlobalColourTable = u"No global colour table.";
inline constexpr const char16_t* kGifNoLocalColourTable = u"No local colour table.";

}  // namespace vl::msg

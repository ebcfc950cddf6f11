// Texts of the errors the GIF codec raises, shared by the code and its tests.
#pragma once

namespace vl::msg {

// Reading.
inline constexpr const char16_t* kGifInvalidFile = u"Invalid file.";
inline constexpr const char16_t* kGifUndefinedAppExtension = u"Error reading GIF - undefined application extension.";
inline constexpr const char16_t* kGifFrameIndexOutOfRange = u"Frame index out of range.";

// Writing.
inline constexpr const char16_t* kGifNoImages = u"GIF contains no images.";
inline constexpr const char16_t* kGifFormatNotSupported = u"File format not supported.";
inline constexpr const char16_t* kGifFrameEmpty = u"Frame is empty.";

// The image model and its colour tables.
inline constexpr const char16_t* kGifDirectLoadSave = u"Direct loading and saving not supported.";
inline constexpr const char16_t* kGifAssignmentNotSupported = u"Assignment not supported.";
// InsertFrame says it without a full stop, every other frame index check with one.
inline constexpr const char16_t* kGifInsertIndexOutOfRange = u"Index out of range";
inline constexpr const char16_t* kGifIndexOutOfRange = u"Index out of range.";
inline constexpr const char16_t* kGifColourIndexOutOfRange = u"Colour index out of range.";
inline constexpr const char16_t* kGifNoGlobalColourTable = u"No global colour table.";
inline constexpr const char16_t* kGifNoLocalColourTable = u"No local colour table.";

}  // namespace vl::msg

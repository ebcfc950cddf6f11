// Message texts of the scripting object's own failures, shared by the members and the tests.
#pragma once

namespace vl::server::msg {

inline constexpr const char16_t* kNoImageLoaded = u"No image loaded.";
inline constexpr const char16_t* kNoImageInComponent = u"No image loaded in the component.";
inline constexpr const char16_t* kFileNotFound = u"File not found: ";
inline constexpr const char16_t* kInvalidFileType = u"Invalid file type.";
inline constexpr const char16_t* kIndexOutOfRange = u"Index out of range";
inline constexpr const char16_t* kValueRange0To255 = u"Value must be in the range 0..255";

}  // namespace vl::server::msg

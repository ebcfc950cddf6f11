// Texts of the XMP record's own errors.
#pragma once

namespace vl::xmpmsg {

inline constexpr const char16_t* kRegionIndexOutOfRange = u"Index out of range.";
// Followed by the file name.
inline constexpr const char16_t* kFileNotFound = u"File not found: ";

}  // namespace vl::xmpmsg

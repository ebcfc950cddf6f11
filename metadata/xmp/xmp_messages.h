// Texts of the XMP record's own errors.
#pragma once

namespace vl::xmpmsg {

inline constexpr const char16_t* kRegionIndexOutOfRange = u"Index out of range.";

}  // namespace vl::xmpmsg

// Texts of the errors of the IPTC, ICC and RMETA records.
#pragma once

namespace vl::iptcmsg {

inline constexpr const char16_t* kInvalidFileInfo = u"Invalid File Info.";
inline constexpr const char16_t* kInvalidData = u"Invalid data.";
inline constexpr const char16_t* kRMETAIndexOutOfRange = u"Index out of range";

}  // namespace vl::iptcmsg

// Texts of the errors the text layer raises.
#pragma once

namespace vl::msg {

inline constexpr const char16_t* kNoFontAvailable = u"No font available";

}  // namespace vl::msg

// The texts of the PSD unit's failures, shared by the code and its tests.
#pragma once

namespace vl::psdmsg {

// Reader.
inline constexpr const char16_t* kInvalid = u"Invalid PSD File";
inline constexpr const char16_t* kInvalidData = u"Invalid data in PSD File";
inline constexpr const char16_t* kUnsupported = u"Unsupported data format in PSD file";
inline constexpr const char16_t* kMultichannel = u"Multichannel mode in PSD file not supported";
inline constexpr const char16_t* kLab = u"Lab mode in PSD file not supported";
inline constexpr const char16_t* kCorrupt = u"Image data corrupt in PSD File";

// Size probe.
inline constexpr const char16_t* kNotPsd = u"File is not PSD format";
inline constexpr const char16_t* kInvalidHeight = u"Invalid Height in PSD File";
inline constexpr const char16_t* kInvalidWidth = u"Invalid Width in PSD File";

// Writer.
inline constexpr const char16_t* kNotSaved = u"PSD file not saved";

}  // namespace vl::psdmsg

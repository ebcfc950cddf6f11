// Texts of the errors that the EXIF record, its reader and writer and the metadata value
// conversions raise. Tests use the same constants.
#pragma once

namespace vl::msg {

inline constexpr const char16_t* kNotANumber = u"Conversion error - value is not a number.";
inline constexpr const char16_t* kDivisionByZero = u"Conversion error - division by zero.";
// A number that no rational of 32-bit integers can hold (too large or infinite).
inline constexpr const char16_t* kRationalOutOfRange = u"Conversion error - value out of range.";

inline constexpr const char16_t* kExifData = u"Error in Exif data";
inline constexpr const char16_t* kExifIndexOutOfRange = u"Exif index out of range.";

}  // namespace vl::msg

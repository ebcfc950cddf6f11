// Texts of the errors the image-processing routines raise, shared by the code and its tests.
#pragma once

namespace vl::msg {

// Resampling.
inline constexpr const char16_t* kSourceBitmapTooSmall = u"Source bitmap too small";

// Rotation by an angle that is no number (NaN or infinite).
inline constexpr const char16_t* kInvalidRotationAngle = u"Invalid rotation angle";

// Colour quantiser: the platform's assertion text, to which the raising code adds where it
// stands.
inline constexpr const char16_t* kAssertionFailure = u"Assertion failure";

// Transparency companion.
inline constexpr const char16_t* kPixelCoordinateOutOfRange = u"Pixel coordinate value out of range.";

// Merging of indexed images.
inline constexpr const char16_t* kInvalidColourDepthWatermarkGIF = u"Invalid colour depth in WatermarkGIF procedure.";

}  // namespace vl::msg

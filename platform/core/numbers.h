// Rounding as the system means it: "rounded" is to nearest with halves to even; trunc cuts
// toward zero. Both assume the default floating-point rounding mode, which nothing changes.
#pragma once

#include <cmath>
#include <cstdint>

namespace vl {

inline int64_t Round(double x) { return int64_t(std::nearbyint(x)); }
inline int64_t Trunc(double x) { return int64_t(std::trunc(x)); }

// Pixels per metre <-> dots per inch (1 inch = 0.0254 metre).
inline constexpr double kInchesPerMetre = 39.37007874;
// The inches of a centimetre, for resolutions given per centimetre (JFIF units 2, EXIF and TIFF
// unit 3).
inline constexpr double kInchesPerCentimetre = 0.3937007874;

}  // namespace vl

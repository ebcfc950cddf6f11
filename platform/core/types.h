// Basic types shared by every layer.
#pragma once

#include <cstdint>
#include <string>

namespace vl {

// Text at the interface and inside the system is UTF-16.
using WideString = std::u16string;
// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;
// A colour as the system passes it: red in the low byte, then green, then blue, top byte 0.
using TColor = uint32_t;

inline constexpr TColor RGBColor(uint8_t r, uint8_t g, uint8_t b) {
  return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}
inline constexpr uint8_t GetRValue(TColor c) { return uint8_t(c); }
inline constexpr uint8_t GetGValue(TColor c) { return uint8_t(c >> 8); }
inline constexpr uint8_t GetBValue(TColor c) { return uint8_t(c >> 16); }

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;

}  // namespace vl

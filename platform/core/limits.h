// Caps for untrusted input. A decoder checks its header against these before it allocates, and
// fails with its own format's message past them.
#pragma once

#include <cstdint>

namespace vl {

inline constexpr uint64_t kMaxPixels = uint64_t(1) << 28;       // pixels in one image
inline constexpr uint32_t kMaxSide = 65535;                      // side of an image, unless a format allows more
inline constexpr uint64_t kMaxDecodedBytes = uint64_t(1) << 30;  // one decoded buffer

// True when an image of this size may be allocated: both sides positive or zero, within
// maxSide, and at most kMaxPixels pixels.
inline bool ImageSizeAllowed(int64_t width, int64_t height, uint32_t maxSide = kMaxSide) {
  if (width < 0 || height < 0) return false;
  if (uint64_t(width) > maxSide || uint64_t(height) > maxSide) return false;
  return uint64_t(width) * uint64_t(height) <= kMaxPixels;
}

}  // namespace vl

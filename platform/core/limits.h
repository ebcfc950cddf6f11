// Caps for untrusted input. A decoder checks its header against these before it allocates, and
// fails past them with its format's "too large" text, or msg::kImageTooLarge below.
//
// Whoever runs the component can lower each cap through an environment variable, read once, at
// the first use of any cap:
//   VELMORA_MAX_PIXELS         pixels in one image                  (default 2^28 = 268435456)
//   VELMORA_MAX_SIDE           side of an image, in pixels          (default 65535)
//   VELMORA_MAX_DECODED_BYTES  bytes of one decoded buffer          (default 2^30 = 1073741824)
// A value is a positive decimal number. A value above the default keeps the default (the code
// relies on the defaults, e.g. for sizes that must fit a format's 32-bit fields), and a value
// that is no positive number is ignored. A lowered side applies to formats that allow longer
// sides too.
#pragma once

#include <cstdint>

namespace vl {

// The built-in caps, which the environment can only lower.
inline constexpr uint64_t kDefaultMaxPixels = uint64_t(1) << 28;
inline constexpr uint32_t kDefaultMaxSide = 65535;
inline constexpr uint64_t kDefaultMaxDecodedBytes = uint64_t(1) << 30;

struct ResourceLimits {
  uint64_t maxPixels = kDefaultMaxPixels;
  uint32_t maxSide = kDefaultMaxSide;
  uint64_t maxDecodedBytes = kDefaultMaxDecodedBytes;
  // The side an operator set, which also bounds formats that allow sides past maxSide; 0 when
  // none was set.
  uint32_t operatorSide = 0;
};

// The caps that the given variables ask for; getVariable returns a variable's text or nullptr.
ResourceLimits LimitsFromEnvironment(const char* (*getVariable)(const char* name));

// The caps in force (the process environment, read once).
const ResourceLimits& CurrentLimits();
inline uint64_t MaxPixels() { return CurrentLimits().maxPixels; }
inline uint32_t MaxSide() { return CurrentLimits().maxSide; }
inline uint64_t MaxDecodedBytes() { return CurrentLimits().maxDecodedBytes; }

// Claims against bytes. Where a format's data bounds the pixels it can describe, a decoder
// compares the image's pixels with the most pixels its data could reach, counting the least the
// format spends on a pixel (a two-byte RLE run paints at most 255 pixels, a JPEG block of 64
// pixels needs at least one bit), before it allocates anything. An image whose data cannot reach
// half of it is refused as data too short for it, unless it is small: up to kSmallImagePixels a
// file costs little, whatever it claims, and is decoded as far as its data goes.
inline constexpr uint64_t kSmallImagePixels = uint64_t(1) << 20;
inline bool ClaimFitsData(uint64_t pixels, uint64_t reachablePixels) {
  return pixels <= kSmallImagePixels || pixels - pixels / 2 <= reachablePixels;
}

// True when an image of this size may be allocated: both sides positive or zero, within
// maxSide (and within a side the operator set), and at most MaxPixels() pixels.
inline bool ImageSizeAllowed(int64_t width, int64_t height, uint32_t maxSide = MaxSide()) {
  const ResourceLimits& limits = CurrentLimits();
  if (limits.operatorSide != 0 && limits.operatorSide < maxSide) maxSide = limits.operatorSide;
  if (width < 0 || height < 0) return false;
  if (uint64_t(width) > maxSide || uint64_t(height) > maxSide) return false;
  return uint64_t(width) * uint64_t(height) <= limits.maxPixels;
}

namespace msg {
// What a reader says of an image past the caps when its format has no "too large" text of its
// own (BMP and JPEG have).
inline constexpr const char16_t* kImageTooLarge =
    u"Image is too large for the caps (VELMORA_MAX_PIXELS, VELMORA_MAX_SIDE, VELMORA_MAX_DECODED_BYTES)";
}  // namespace msg

}  // namespace vl

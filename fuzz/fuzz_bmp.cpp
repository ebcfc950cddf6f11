// fuzz-links: velmora_graphics
// The BMP reader on arbitrary bytes; every image it accepts is written back out and read again.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/core/exceptions.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/bmp/bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A tight cap keeps each run small; the checks against the real caps are the same code.
  constexpr uint64_t kFuzzMaxPixels = 1 << 20;
  vl::TBitmap bitmap;
  try {
    vl::DecodeBMP(std::span<const uint8_t>(data, size), bitmap, kFuzzMaxPixels);
  } catch (const vl::Exception&) {
    return 0;
  }
  const auto again = vl::EncodeBMP(bitmap);
  vl::TBitmap copy;
  vl::DecodeBMP(again, copy, kFuzzMaxPixels);
  if (copy.Width() != bitmap.Width() || copy.Height() != bitmap.Height()) __builtin_trap();
  return 0;
}

// fuzz-links: velmora_graphics
// The BMP reader on arbitrary bytes, with the real caps (run under a memory limit: a small input
// must stay cheap); every image it accepts is written back out and must read back the same.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "platform/core/exceptions.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/bmp/bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vl::TBitmap bitmap;
  try {
    vl::DecodeBMP(std::span<const uint8_t>(data, size), bitmap);
  } catch (const vl::Exception&) {
    return 0;
  }
  const auto again = vl::EncodeBMP(bitmap);
  vl::TBitmap copy;
  vl::DecodeBMP(again, copy);
  if (copy.Width() != bitmap.Width() || copy.Height() != bitmap.Height() ||
      copy.PixelFormat() != bitmap.PixelFormat() || copy.Palette() != bitmap.Palette())
    __builtin_trap();
  // Rows are compared up to their last pixel: the padding after it is not the image.
  const size_t rowBytes = vl::RowPixelBytes(bitmap.Width(), bitmap.PixelFormat());
  for (int y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* a = bitmap.Bits() + size_t(y) * bitmap.Stride();
    const uint8_t* b = copy.Bits() + size_t(y) * copy.Stride();
    if (rowBytes && std::memcmp(a, b, rowBytes) != 0) __builtin_trap();
  }
  return 0;
}

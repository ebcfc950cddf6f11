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
  // Pixel by pixel: the writer clears the bits of a row's last byte past its last pixel.
  const vl::TPixelFormat pf = bitmap.PixelFormat();
  const size_t bytes = size_t(vl::BitsPerPixel(pf) / 8);
  for (int y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* a = bitmap.ScanLine(y);
    const uint8_t* b = copy.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      const bool same = vl::IsIndexed(pf) ? vl::GetPixelIndex(a, x, pf) == vl::GetPixelIndex(b, x, pf)
                                          : std::memcmp(a + size_t(x) * bytes, b + size_t(x) * bytes, bytes) == 0;
      if (!same) __builtin_trap();
    }
  }
  return 0;
}

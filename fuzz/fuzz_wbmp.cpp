// fuzz-links: velmora_codecs
// The WBMP reader on arbitrary bytes; every image it accepts is written back out and read again
// with the same pixels.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codecs/wbmp/wbmp_image.h"
#include "platform/core/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The format's rows may be missing (they read black), so a tiny input can claim a large image
  // within the caps; a tight cap keeps each run small.
  constexpr int64_t kFuzzMaxPixels = 1 << 20;
  vl::TWBMPImage wbmp;
  vl::TMemoryStream in(data, size);
  try {
    int32_t width = 0, height = 0;
    wbmp.GetDimensionsFromStream(in, width, height);
    if (int64_t(uint32_t(width)) * uint32_t(height) > kFuzzMaxPixels) return 0;
    wbmp.LoadFromStream(in);
  } catch (const vl::Exception&) {
    return 0;
  }
  vl::TMemoryStream out;
  wbmp.SaveToStream(out);
  vl::TWBMPImage again;
  again.LoadFromStream(out);
  const vl::TBitmap &a = wbmp.Bitmap(), &b = again.Bitmap();
  if (a.Width() != b.Width() || a.Height() != b.Height()) __builtin_trap();
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), a.RowPixelBytes()) != 0) __builtin_trap();
  return 0;
}

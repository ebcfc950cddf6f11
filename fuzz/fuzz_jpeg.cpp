// fuzz-links: velmora_graphics
// The JPEG decoder on arbitrary bytes, in its accurate and its fast setting; every image it
// accepts is written back out and read again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/graphics/jpeg/jpeg_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The real caps: run under a memory limit, so a small input that costs much memory shows.
  vl::TJPEGDecodeOptions options;
  options.Fast = size > 0 && (data[size - 1] & 1);
  vl::TBitmap bitmap;
  try {
    vl::ReadJPEGHeader(std::span<const uint8_t>(data, size));
    bitmap = vl::DecodeJPEG(std::span<const uint8_t>(data, size), options);
  } catch (const vl::Exception&) {
    return 0;
  }
  const std::vector<uint8_t> again = vl::EncodeJPEG(bitmap, vl::TJPEGEncodeOptions{});
  const vl::TBitmap copy = vl::DecodeJPEG(again, options);
  if (copy.Width() != bitmap.Width() || copy.Height() != bitmap.Height()) __builtin_trap();
  return 0;
}

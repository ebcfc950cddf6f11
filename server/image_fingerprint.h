// A fingerprint of a bitmap's content, to tell whether an image is still the one it was: its
// size, pixel format, palette and the bits of every pixel (not the row padding, nor the bits past
// the width in the last byte of a row). Equal images give equal fingerprints; any change gives
// another one but with a chance of about 2^-64.
#pragma once

#include <cstdint>

#include "platform/graphics/bitmap.h"

namespace vl::server {

uint64_t ImageFingerprint(const TBitmap& image);

}  // namespace vl::server

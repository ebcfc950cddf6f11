// The JPEG image class of this build, which every JPEG road of the Manage object, and the
// registry's JPEG and PDF rows, reach through this header: in the 64-bit library the class over
// the platform's JPEG image, in the 32-bit library the class over its own binding to the codec.
// Both offer the same operations under the same names; the few they do in ways of their own are
// bridged by the functions below. (The general-purpose bitmap's roads use the platform's class in
// both builds.)
#pragma once

#include <cstdint>

#include "platform/core/streams.h"
#include "platform/graphics/bitmap.h"

#if __SIZEOF_POINTER__ == 4
#include "jpeg32/vl_jpeg32.h"
#else
#include "codecs/jpeg/vl_jpeg.h"
#endif

namespace vl {

#if __SIZEOF_POINTER__ == 4
using TBuildJpeg = jpeg32::TvlJpeg;
#else
using TBuildJpeg = vl::TvlJpeg;
#endif

// The decoded image, handed over without a copy.
TBitmap TakeJpegBitmap(TBuildJpeg& jpeg);
// The image to compress. The caller keeps it alive and unchanged until the JPEG is saved.
void SetJpegImage(TBuildJpeg& jpeg, const TBitmap& image);
// The density in dots per inch (0 = none).
int32_t JpegXDPI(const TBuildJpeg& jpeg);
int32_t JpegYDPI(const TBuildJpeg& jpeg);
void SetJpegDensity(TBuildJpeg& jpeg, int32_t xdpi, int32_t ydpi);

// Reads the data (header and metadata) with 24-bit output; a JPEG the class cannot read is
// reported as the graphics error of an unreadable file, whatever the codec said. The stream is
// the road's own copy of the input, read once: with `take` its bytes move into the JPEG object
// instead of being copied.
void LoadJpegData(TBuildJpeg& jpeg, TMemoryStream& stream, bool take = false);

}  // namespace vl

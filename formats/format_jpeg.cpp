// JPEG, through the JPEG class of this build: the reader into a plain bitmap, and the probe of
// the frame header and the densities.
#include "formats/format_steps.h"
#include "formats/jpeg_class.h"
#include "platform/core/exceptions.h"
#include "platform/core/limits.h"
#include "platform/graphics/graphics_messages.h"

namespace vl {

void DecodeJpeg(TMemoryStream& stream, TBitmap& bitmap, int32_t, TAlpha&, TLoadedImage&) {
  TBuildJpeg jpeg;
  LoadJpegData(jpeg, stream);
  bitmap = TakeJpegBitmap(jpeg);
}

// The size from the frame header and the densities from the segments before it; the scans are
// not decoded. A frame a read would refuse gives no size either: one beyond the caps, and a large
// one that its data cannot fill, at one bit at least for each 8 x 8 block of one component (the
// decoder's own bound, here over every byte of the file).
void ProbeJpeg(TMemoryStream& stream, int32_t, TImageDimensions& dims) {
  const uint64_t bits = stream.Size() * 8;
  TBuildJpeg jpeg;
  LoadJpegData(jpeg, stream);
  const int32_t width = jpeg.Width(), height = jpeg.Height();
  enforce<EInvalidGraphic>(ImageSizeAllowed(width, height), msg::kJpegTooLarge);
  const uint64_t pixels = uint64_t(width) * uint64_t(height);
  const uint64_t blocks = (uint64_t(width) + 7) / 8 * ((uint64_t(height) + 7) / 8);
  const uint64_t reachable = blocks == 0 || bits >= blocks ? pixels : pixels / blocks * bits + pixels % blocks * bits / blocks;
  enforce<EInvalidGraphic>(ClaimFitsData(pixels, reachable), msg::kJpegDataTooShort);
  dims = {width, height, JpegXDPI(jpeg), JpegYDPI(jpeg)};
}

}  // namespace vl

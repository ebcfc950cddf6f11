// JPEG, through the JPEG class of this build: the reader into a plain bitmap, and the probe of
// the frame header and the densities.
#include "formats/format_jpeg_class.h"
#include "formats/format_steps.h"

namespace vl {

void DecodeJpeg(TMemoryStream& stream, TBitmap& bitmap, int32_t, TAlpha&, TLoadedImage&) {
  TBuildJpeg jpeg;
  LoadJpegData(jpeg, stream);
  bitmap = TakeJpegBitmap(jpeg);
}

// The size the frame header claims and the densities from the segments before it, as the other
// formats' probes give theirs: the scans are not decoded, so the caps and what the data can fill
// are a read's concern, not the probe's.
void ProbeJpeg(TMemoryStream& stream, int32_t, TImageDimensions& dims) {
  TBuildJpeg jpeg;
  LoadJpegData(jpeg, stream);
  dims = {jpeg.Width(), jpeg.Height(), JpegXDPI(jpeg), JpegYDPI(jpeg)};
}

}  // namespace vl

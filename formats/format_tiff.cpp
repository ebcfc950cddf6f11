// TIFF: page N into a plain bitmap, the probe of one page's directory, and the page count.
#include "documents/tiff/tif_image.h"
#include "formats/format_steps.h"
#include "platform/core/numbers.h"

namespace vl {

namespace {

// Centimetres when the unit says so, inches otherwise.
int32_t TiffResolutionToDpi(double resolution, uint16_t unit) {
  return int32_t(Round(unit == 3 ? resolution / kInchesPerCentimetre : resolution));
}

}  // namespace

void DecodeTiff(TMemoryStream& stream, TBitmap& bitmap, int32_t imageNumber, TAlpha&, TLoadedImage&) {
  TTIFImage page;
  page.ImageNumber = imageNumber;
  page.LoadFromBytes(stream.Span());
  bitmap = page.Decode();
}

void ProbeTiff(TMemoryStream& stream, int32_t page, TImageDimensions& dims) {
  uint32_t width = 0, height = 0;
  double xRes = 0, yRes = 0;
  uint16_t unit = 0;
  stream.SetPosition(0);
  GetTIFInfo(width, height, xRes, yRes, unit, stream, page);
  dims = {int32_t(width), int32_t(height), TiffResolutionToDpi(xRes, unit), TiffResolutionToDpi(yRes, unit)};
}

int32_t CountTiff(TMemoryStream& stream) { return TIFImageCountFromBytes(stream.Span()); }

}  // namespace vl

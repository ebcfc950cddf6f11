// Reading: the compressed bytes taken from a stream, the header through the codec, and the walk
// over the segments for the metadata.
#include <algorithm>

#include "jpeg32/codec_binding.h"
#include "jpeg32/vl_jpeg32.h"
#include "metadata/iptc/xmp_mirror.h"
#include "metadata/jpeg/metadata_walk.h"
#include "platform/core/exceptions.h"
#include "platform/core/numbers.h"

namespace vl::jpeg32 {
namespace {

TJPEGColorSpace ColorSpaceOf(J_COLOR_SPACE space) {
  switch (space) {
    case JCS_GRAYSCALE:
      return jcsGSCALE;
    case JCS_RGB:
      return jcsRGB;
    case JCS_YCbCr:
      return jcsYUV;
    case JCS_CMYK:
    case JCS_YCCK:
      return jcsCMYK;
    default:
      return jcsUNKNOWN;
  }
}

// Dots per inch of a JFIF density: unit 1 is dots per inch, unit 2 dots per centimetre; any
// other unit (0 among them: an aspect ratio) is no density.
uint16_t DensityFromJFIF(uint8_t unit, uint16_t density) {
  if (unit == 1) return density;
  if (unit == 2) return uint16_t(std::min<int64_t>(Round(density * 2.54), 65535));
  return 0;
}

struct HeaderSource {
  const uint8_t* data;
  unsigned long size;
  bool multiScan;
};

void ReadHeaderStep(TJpegContext& ctx, void* arg) {
  HeaderSource& h = *static_cast<HeaderSource*>(arg);
  jpeg_mem_src(&ctx.d, h.data, h.size);
  jpeg_read_header(&ctx.d, TRUE);
  h.multiScan = jpeg_has_multiple_scans(&ctx.d);
}

}  // namespace

void TvlJpeg::ReadJPEGStream(int64_t size, TStream& stream) {
  // The size is checked against what the stream holds before anything is taken or changed.
  LoadFromBytes(ReadStreamBytes(stream, size));
}

void TvlJpeg::LoadFromBytes(std::vector<uint8_t> bytes) {
  RecreateImageData();
  ReleaseBitmap();
  const bool empty = bytes.empty();
  FImage->FData = std::make_shared<TMemoryStream>(std::move(bytes));
  if (!empty) ReadHeader();
  FPaletteModified = true;
  SignalChange();
  ReadMetaDataMarkers();
}

void TvlJpeg::ReadHeader() {
  TJpegContext ctx;
  ctx.CreateDecompress(nullptr);
  const std::span<const uint8_t> data = FImage->FData->Span();
  HeaderSource source{data.data(), static_cast<unsigned long>(data.size()), false};
  ctx.Run(ReadHeaderStep, &source);
  const jpeg_decompress_struct& d = ctx.d;
  FImage->FWidth = int32_t(d.image_width);
  FImage->FHeight = int32_t(d.image_height);
  FImage->FGrayscale = d.jpeg_color_space == JCS_GRAYSCALE;
  FProgressiveEncoding = source.multiScan;
  FImage->FXDPI = d.saw_JFIF_marker ? DensityFromJFIF(d.density_unit, d.X_density) : 0;
  FImage->FYDPI = d.saw_JFIF_marker ? DensityFromJFIF(d.density_unit, d.Y_density) : 0;
  FColorSpace = ColorSpaceOf(d.jpeg_color_space);
}

void TvlJpeg::ReadMetaDataMarkers() {
  FileInfo.Clear();
  Exif.Clear();
  FRMETA.Clear();
  ICCProfile.Clear();
  // A record of an earlier image must not pass for this one's.
  XMP.Clear();
  FEXIFThumbnail.Clear();
  CarriedSegments.clear();
  FApproxCompression = 0;
  FApproxCompressionError = 0;
  // The density came from the header; the EXIF resolution fills what is still 0.
  uint16_t xdpi = FImage->FXDPI, ydpi = FImage->FYDPI;
  const std::span<const uint8_t> data = HeldData();
  const jpeg::WalkResult walk = jpeg::WalkMetadataSegments(
      data, {FileInfo, Exif, XMP, ICCProfile, FRMETA, FEXIFThumbnail, xdpi, ydpi, KeepICCProfile, false, &CarriedSegments});
  FImage->FXDPI = xdpi;
  FImage->FYDPI = ydpi;
  if (walk.qualityEstimated) {
    FApproxCompression = walk.approxCompression;
    FApproxCompressionError = walk.approxCompressionError;
  }
  if (XMP.HasValues() && XMPPriority) CopyXMPToFileInfo();
}

}  // namespace vl::jpeg32

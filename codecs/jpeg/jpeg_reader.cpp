// Reading: the header, then the segment walk that fills the records, the density and the quality
// estimate.
#include "codecs/jpeg/vl_jpeg.h"
#include "metadata/jpeg/metadata_walk.h"

namespace vl {
namespace {

TJPEGColourSpace ColourSpaceOf(int components) {
  switch (components) {
    case 1:
      return jcsGSCALE;
    case 3:
      return jcsRGB;
    case 4:
      return jcsCMYK;
    default:
      return jcsUNKNOWN;
  }
}

}  // namespace

void TvlJpeg::LoadFromStream(TStream& stream) { ReadJPEGStream(stream.Remaining(), stream); }

void TvlJpeg::ReadJPEGStream(int64_t size, TStream& stream) {
  ReadData(stream, size);
  stream.SetPosition(0);
}

void TvlJpeg::LoadFromBytes(std::vector<uint8_t> bytes) {
  TJPEGImage::LoadFromBytes(std::move(bytes));
  FileInfo.Clear();
  Exif.Clear();
  ICCProfile.Clear();
  CarriedSegments.clear();
  ReadSegments(Data());
}

void TvlJpeg::ReadSegments(std::span<const uint8_t> data) {
  const jpeg::WalkResult walk = jpeg::WalkMetadataSegments(
      data, {FileInfo, Exif, XMP, ICCProfile, FRMETA, FEXIFThumbnail, XDPI, YDPI, KeepICCProfile, true, &CarriedSegments});
  if (walk.qualityEstimated) {
    FApproxCompression = walk.approxCompression;
    FApproxCompressionError = walk.approxCompressionError;
  }
  if (XMP.HasValues() && XMPPriority) CopyXMPToFileInfo();
  // The frame names every component; the first scan of a non-interleaved file names only one.
  FColourSpace = ColourSpaceOf(walk.frameComponents >= 0 ? walk.frameComponents : walk.scanComponents);
}


}  // namespace vl

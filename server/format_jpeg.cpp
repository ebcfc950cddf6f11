// JPEG on the object's roads, through the JPEG class of this build: the common reader's branch
// with the JPEG settings and records it carries, the encoder with the object's output settings
// and copies of its records, and ReadMetaData's branch.
#include "formats/format_jpeg_class.h"
#include "formats/reading.h"
#include "server/format_codecs.h"
#include "server/format_jpeg_metadata.h"
#include "server/manage.h"

namespace vl::server {

namespace {

void ReadJpeg(TManage& m, TMemoryStream& stream) {
  TBuildJpeg jpeg;
  Configure(jpeg, ReadingSettings(m));
  LoadJpegData(jpeg, stream, true);
  // Decoding happens here; its errors pass through as the codec gives them.
  m.bmpMemory.Replace(TakeJpegBitmap(jpeg));
  TakeReadResult(m, ResultOf(jpeg));
}

void WriteJpeg(TManage& m, TStream& out, EncodeRoad) {
  m.DropStalePreviews();
  TBuildJpeg jpeg;
  jpeg.SetGrayscale(m.FJpegGrayScale);
  // The current image outlives the encoder and does not change meanwhile.
  SetJpegImage(jpeg, *m.bmpMemory);
  jpeg.SetCompressionQuality(m.FJpegQuality);
  SetJpegDensity(jpeg, m.FDPI, m.WrittenYDPI());
  jpeg.FileInfo.Assign(*m.FFileInfo);
  jpeg.Exif.Assign(*m.FExif);
  if (m.FKeepXMP) {
    jpeg.KeepXMP = true;
    jpeg.XMP.Assign(*m.FXMP);
  }
  jpeg.SetProgressiveEncoding(m.FProgressiveJpeg);
  jpeg.ICCProfile.Assign(*m.FICCProfile);
  jpeg.KeepICCProfile = m.FKeepICCProfile;
  jpeg.KeepThumbnail = m.FKeepExifThumbnail;
  jpeg.CarriedSegments = m.FCarriedSegments;
  jpeg.SaveToStream(out);
}

// ReadMetaData: the records, the density and the size from the header and the metadata segments;
// the image is not decoded.
void ReadJpegFileMetadata(TManage& m, TMemoryStream& stream) {
  JpegFileMetadata found;
  ReadingMetadata([&] { ReadJpegMetadata(stream, MetadataReadingSettings(m), found); });
  TakeFileMetadata(m, {&found.fileInfo, &found.exif, &found.xmp, std::pair{found.xdpi, found.ydpi}, found.width,
                       found.height});
}

}  // namespace

const FormatCodec kJpegCodec{ReadJpeg, WriteJpeg, nullptr, ReadJpegFileMetadata};

}  // namespace vl::server

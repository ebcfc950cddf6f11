/*
 * Runs each JPEG metadata operation on a fresh, local instance of the build's JPEG class. Switches
 * or reading settings go onto it first, then one load, overwrite or save call runs, and any
 * records are copied out. No state outlives a call.
 */
#include "server/format_jpeg_metadata.h"

#include "formats/format_jpeg_class.h"
#include "formats/reading.h"
#include "platform/core/file_writer.h"
#include "platform/core/files.h"

namespace vl::server {

namespace {

// Both switches must be set before the overwrite, which decides from them whether XMP is written
// and the old thumbnail kept.
void Configure(TBuildJpeg& holder, const JpegMetadata& records) {
  holder.KeepXMP = records.keepXMP;
  holder.KeepThumbnail = records.keepThumbnail;
}

}  // namespace

void OverwriteJpegMetadata(const WideString& fileName, const JpegMetadata& records) {
  TBuildJpeg holder;
  Configure(holder, records);
  holder.OverwriteMetaData(fileName, records.fileInfo, records.exif, records.xmp);
}

void OverwriteJpegMetadataStream(TMemoryStream& jpeg, const JpegMetadata& records) {
  TBuildJpeg holder;
  Configure(holder, records);
  holder.OverwriteMetaDataStream(jpeg, records.fileInfo, records.exif, records.xmp);
}

void DeleteJpegTrailingData(TMemoryStream& jpeg) { TBuildJpeg::DeleteTrailingDataStream(jpeg); }

bool DeleteJpegTrailingData(const WideString& fileName) {
  const RewriteScope scope(fileName, fileName);
  TMemoryStream stream(ReadFileBytes(fileName));
  // The size before the cut tells whether anything was removed; an unchanged size skips the
  // rewrite.
  const int64_t before = stream.Size();
  stream.SetPosition(0);
  TBuildJpeg::DeleteTrailingDataStream(stream);
  if (stream.Size() == before) return false;
  WriteFileBytes(fileName, stream.Span(), WriteKind::Rewrite);
  return true;
}

void ReadJpegMetadata(TMemoryStream& jpeg, const ReadSettings& settings, JpegFileMetadata& out) {
  TBuildJpeg holder;
  // Set before the load, which applies them while parsing the EXIF and XMP segments.
  holder.Exif.ConvertUTF8 = settings.exifConvertUTF8;
  holder.XMPPriority = settings.xmpPriority;
  jpeg.SetPosition(0);
  holder.LoadFromStream(jpeg);
  out.fileInfo.Assign(holder.FileInfo);
  out.exif.Assign(holder.Exif);
  out.xmp.Assign(holder.XMP);
  out.xdpi = JpegXDPI(holder);
  out.ydpi = JpegYDPI(holder);
  out.width = holder.Width();
  out.height = holder.Height();
}

void SaveMetadataSideFile(const WideString& fileName, const TFileInfo& fileInfo, const TXMP* xmp) {
  TBuildJpeg holder;
  holder.FileInfo.Assign(fileInfo);
  // Without an XMP record, the holder's own empty one is saved.
  if (xmp) holder.XMP.Assign(*xmp);
  holder.SaveMetaDataToFile(fileName);
}

void LoadMetadataSideFile(const WideString& fileName, TFileInfo& fileInfo, TXMP& xmp) {
  TBuildJpeg holder;
  holder.LoadMetaDataFromFile(fileName);
  // Records are assigned only after the load returns, so a load that raises leaves both as they
  // were.
  fileInfo.Assign(holder.FileInfo);
  xmp.Assign(holder.XMP);
}

}  // namespace vl::server

#include "server/jpeg_metadata.h"

#include "metadata/jpeg/vl_jpeg.h"

namespace vl::server {

namespace {

void Configure(TvlJpeg& holder, const JpegMetadata& records) {
  holder.KeepXMP = records.keepXMP;
  holder.KeepThumbnail = records.keepThumbnail;
}

}  // namespace

void OverwriteJpegMetadata(const WideString& fileName, const JpegMetadata& records) {
  TvlJpeg holder;
  Configure(holder, records);
  holder.OverwriteMetaData(fileName, records.fileInfo, records.exif, records.xmp);
}

void OverwriteJpegMetadataStream(TMemoryStream& jpeg, const JpegMetadata& records) {
  TvlJpeg holder;
  Configure(holder, records);
  holder.OverwriteMetaDataStream(jpeg, records.fileInfo, records.exif, records.xmp);
}

void SaveMetadataSideFile(const WideString& fileName, const TFileInfo& fileInfo, const TXMP* xmp) {
  TvlJpeg holder;
  holder.FileInfo.Assign(fileInfo);
  if (xmp) holder.XMP.Assign(*xmp);
  holder.SaveMetaDataToFile(fileName);
}

void LoadMetadataSideFile(const WideString& fileName, TFileInfo& fileInfo, TXMP& xmp) {
  TvlJpeg holder;
  holder.LoadMetaDataFromFile(fileName);
  fileInfo.Assign(holder.FileInfo);
  xmp.Assign(holder.XMP);
}

}  // namespace vl::server

/*
 * Each operation builds a fresh JPEG holder, sets what it needs on it and calls the one holder
 * method that does the work; no holder outlives a call.
 */
#include "server/jpeg_metadata.h"

#include "server/jpeg_class.h"

namespace vl::server {

namespace {

// Both switches are set before the rewrite, which reads them.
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

// Without xmp, the holder's XMP stays as the holder starts.
void SaveMetadataSideFile(const WideString& fileName, const TFileInfo& fileInfo, const TXMP* xmp) {
  TBuildJpeg holder;
  holder.FileInfo.Assign(fileInfo);
  if (xmp) holder.XMP.Assign(*xmp);
  holder.SaveMetaDataToFile(fileName);
}

// The records are assigned only after the load returns, so a load that raises leaves both of them
// untouched.
void LoadMetadataSideFile(const WideString& fileName, TFileInfo& fileInfo, TXMP& xmp) {
  TBuildJpeg holder;
  holder.LoadMetaDataFromFile(fileName);
  fileInfo.Assign(holder.FileInfo);
  xmp.Assign(holder.XMP);
}

}  // namespace vl::server

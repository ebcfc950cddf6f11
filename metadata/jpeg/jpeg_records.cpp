/*
 * TJpegRecords' members that work on the records alone, each passing its records to a free
 * function: the IPTC-XMP mirror copies, the side-file save and the trailing-data cut.
 */
#include "metadata/jpeg/jpeg_records.h"

#include "metadata/iptc/xmp_mirror.h"
#include "metadata/jpeg/side_files.h"

namespace vl::jpeg {

TJpegRecords::TJpegRecords() = default;
TJpegRecords::~TJpegRecords() = default;

// Of the switches only KeepThumbnail is taken; KeepXMP, KeepICCProfile, XMPPriority, HasThumbnail,
// the RMETA record and the thumbnail stay this object's.
void TJpegRecords::AssignRecords(const TJpegRecords& source) {
  Exif.Assign(source.Exif);
  FileInfo.Assign(source.FileInfo);
  ICCProfile.Assign(source.ICCProfile);
  XMP.Assign(source.XMP);
  CarriedSegments = source.CarriedSegments;
  KeepThumbnail = source.KeepThumbnail;
}

// The profile is always this object's ICCProfile, never a caller's; a switch that is off turns its
// pointer to nullptr.
WrittenRecords TJpegRecords::Written(const TFileInfo& fileInfo, TExif& exif, const TXMP& xmp,
                                     TEXIFThumbnail& thumbnail, bool& hasThumbnail) const {
  return {.fileInfo = fileInfo,
          .exif = exif,
          .thumbnail = thumbnail,
          .hasThumbnail = hasThumbnail,
          .xmp = KeepXMP ? &xmp : nullptr,
          .profile = KeepICCProfile ? &ICCProfile : nullptr};
}

void TJpegRecords::CopyXMPToFileInfo() { vl::CopyXMPToFileInfo(XMP, FileInfo); }

void TJpegRecords::CopyFileInfoToXMP() { vl::CopyFileInfoToXMP(FileInfo, XMP); }

void TJpegRecords::SaveMetaDataToFile(const WideString& fileName) const { SaveSideFile(fileName, FileInfo, XMP); }

void TJpegRecords::DeleteTrailingDataStream(TMemoryStream& jpgStream) { CutTrailingData(jpgStream); }

void TJpegRecords::DeleteTrailingData(const WideString& fileName) { CutTrailingData(fileName); }

}  // namespace vl::jpeg

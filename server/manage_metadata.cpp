// The metadata members that act on a record as a whole: the IPTC urgency and marked state, the
// side files, the rewrite of a JPEG file's metadata, the clearing of the records and the PNG texts
// as a whole.
#include <algorithm>

#include "formats/format_messages.h"
#include "platform/core/exceptions.h"
#include "platform/core/existing_files.h"
#include "platform/core/files.h"
#include "server/format_jpeg_metadata.h"
#include "server/format_png_text.h"
#include "server/manage.h"
#include "server/messages.h"

namespace vl::server {

void TManage::SetFFOUrgency(int32_t value) {
  // A value above 7 stores 7; a negative one stores none (0) and marks nothing for writing.
  if (value >= 0) FFileInfo->HasFileInfo = true;
  FFileInfo->Urgency = uint8_t(std::clamp(value, 0, 7));
  FXMP->IPTCUrgency = FFileInfo->Urgency;
}

void TManage::SetFFOMarked(bool value) {
  FFileInfo->SetMarked(value);
  FFileInfo->HasFileInfo = true;
  FXMP->SetMarked(value);
}

void TManage::SetFFOMarkedDefined(bool value) {
  FXMP->SetMarkedDefined(value);
  // Only the XMP record's state can be undefined; the IPTC record's becomes defined either way.
  FFileInfo->SetMarkedDefined(true);
}

void TManage::FFO_Save(const WideString& fileName) {
  SaveMetadataSideFile(fileName, *FFileInfo, FKeepXMP ? FXMP.get() : nullptr);
}

void TManage::FFO_Load(const WideString& fileName) { LoadMetadataSideFile(fileName, *FFileInfo, *FXMP); }

void TManage::OverwriteMetaData(const WideString& fileName) {
  RequireExistingFile<EVelmoraError>(fileName, ExtractFileName(fileName));
  // Whatever fails (the file cannot be read or replaced, the disk is full, the data is no JPEG),
  // the member says it in its own words; the file is left as it was.
  try {
    OverwriteJpegMetadata(fileName, {*FFileInfo, *FExif, *FXMP, FKeepXMP, FKeepExifThumbnail});
  } catch (const Exception&) {
    throw EInvalidGraphic(formatmsg::kOverwriteMetaData);
  }
}

void TManage::ClearMetadata() {
  FFileInfo->Clear();
  FExif->Clear();
  FXMP->Clear();
  // A script that clears the metadata means the segments no record holds too (a camera's maker
  // segments may hold its serial number or a position), and the PNG's texts and time beside them.
  FCarriedSegments.clear();
  FPNGChunks.Other.clear();
}

void TManage::ExifClear() {
  FExif->Clear();
  FExif->ConvertUTF8 = FExifConvertUTF8;
}

void TManage::SetExifConvertUTF8(bool value) {
  FExifConvertUTF8 = value;
  FExif->ConvertUTF8 = value;
}

bool TManage::HasPNGText() const {
  for (const PngTextField& f : kPngTextFields)
    if (!(this->*f.Object).empty()) return true;
  return FPNGCreationTime != 0;
}

void TManage::ClearPNGText() {
  for (const PngTextField& f : kPngTextFields) (this->*f.Object).clear();
  FPNGCreationTime = 0;
  // The PNG's other texts (and its time) go with them.
  FPNGChunks.Other.clear();
}

}  // namespace vl::server

// The metadata members that work on files and byte arrays whose image is never decoded into the
// object: reading a file's metadata, rewriting the metadata of JPEG bytes and cutting what follows
// a JPEG image.
#include "formats/format_messages.h"
#include "platform/core/exceptions.h"
#include "platform/core/existing_files.h"
#include "platform/core/files.h"
#include "platform/core/strings.h"
#include "server/format_codecs.h"
#include "server/format_jpeg_metadata.h"
#include "server/manage.h"
#include "server/messages.h"

namespace vl::server {

void TakeFileMetadata(TManage& m, const FileMetadata& found) {
  found.fileInfo ? m.FFileInfo->Assign(*found.fileInfo) : m.FFileInfo->Clear();
  // The file's thumbnails show its pixels, not the object's image: no encoder writes them (a
  // rewrite of that file gives it its own again, in their place).
  m.FPreviewedEdits.reset();
  found.exif ? m.FExif->Assign(*found.exif) : m.FExif->Clear();
  found.xmp ? m.FXMP->Assign(*found.xmp) : m.FXMP->Clear();
  if (found.dpi) {
    std::tie(m.FDPI, m.FYDPI) = *found.dpi;
    m.FXDPIAsRead = m.FDPI;
  }
  m.FOriginalImageWidth = found.width;
  m.FOriginalImageHeight = found.height;
}

void TManage::ReadMetaData(const WideString& path) {
  const WideString name = Trim(path);
  RequireExistingFile<EVelmoraError>(name, ExtractFileName(path));
  TMemoryStream stream(ReadFileBytes(name));
  // An empty file has no first byte, so no type.
  const ImageFormat* format = stream.Size() > 0 ? DetectImageType(stream.Span()[0]) : nullptr;
  FOriginalImageType = format ? format->Code : gfNone;
  enforce<EInvalidGraphic>(format && CodecOf(*format).ReadMetadata, formatmsg::kReadMetaDataFailed);
  stream.SetPosition(0);
  CodecOf(*format).ReadMetadata(*this, stream);
}

Variant TManage::OverwriteMetaDataBin(const Variant& fileData) {
  TMemoryStream stream = VariantToStream(fileData);
  try {
    OverwriteJpegMetadataStream(stream, {*FFileInfo, *FExif, *FXMP, FKeepXMP, FKeepExifThumbnail});
  } catch (const Exception&) {
    throw EInvalidGraphic(msg::kOverwriteMetaDataBin);
  }
  return StreamToVariant(stream);
}

void TManage::DeleteTrailingData(const WideString& fileName) {
  RequireExistingFile<EVelmoraError>(fileName, ExtractFileName(fileName));
  try {
    DeleteJpegTrailingData(fileName);
  } catch (const Exception&) {
    throw EInvalidGraphic(msg::kDeleteTrailingData);
  }
}

Variant TManage::DeleteTrailingDataBin(const Variant& fileData) {
  TMemoryStream stream = VariantToStream(fileData);
  try {
    stream.SetPosition(0);
    DeleteJpegTrailingData(stream);
  } catch (const Exception&) {
    throw EInvalidGraphic(msg::kDeleteTrailingDataBin);
  }
  return StreamToVariant(stream);
}

}  // namespace vl::server

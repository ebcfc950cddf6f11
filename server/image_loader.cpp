/*
 * Finds an image's type from its first byte and hands the data to that type's row of the format
 * table, either to decode it for merging or to read its size from the header. The file and variant
 * loaders only build a memory stream and pass it to the stream loader, with a file's lower-cased
 * extension as the type name.
 */
#include "server/image_loader.h"

#include "platform/core/exceptions.h"
#include "platform/core/existing_files.h"
#include "platform/core/files.h"
#include "platform/core/strings.h"
#include "server/manage.h"
#include "server/messages.h"

namespace vl::server {

TLoadedImage LoadImageFromStream(TMemoryStream& stream, TBitmap& bitmap, const WideString& typeName, bool ignoreType,
                                 int32_t imageNumber, TAlpha& alpha) {
  // Checked first, because reading the first byte of empty data would fail.
  enforce<EInvalidFormat>(stream.Size() > 0, msg::kEmptyInput);
  stream.SetPosition(0);
  const ImageFormat* format = DetectImageType(stream.ReadByte());
  // Rewound so that the decoder sees the data from its start.
  stream.SetPosition(0);
  TLoadedImage result;
  result.ImageType = format ? format->Code : gfNone;
  // A first byte of no type fails here even with ignoreType; otherwise ".JPG" passes for a JPEG
  // once its dot is dropped.
  enforce<EFOpenError>(format && (ignoreType || format->Accepts(StripLeadingDot(typeName), true)), msg::kInvalidFileType);
  if (!format->Decode) format->Unreadable();
  format->Decode(stream, bitmap, imageNumber, alpha, result);
  return result;
}

TLoadedImage LoadImageFromFile(const WideString& fileName, TBitmap& bitmap, bool ignoreType, int32_t imageNumber,
                               TAlpha& alpha) {
  RequireExistingFile<EFOpenError>(fileName, ExtractFileName(fileName));
  TMemoryStream stream(ReadFileBytes(fileName));
  return LoadImageFromStream(stream, bitmap, LowerCase(ExtractFileExt(fileName)), ignoreType, imageNumber, alpha);
}

TLoadedImage LoadImageFromVariant(const com::Variant& data, TBitmap& bitmap, const WideString& typeName,
                                  bool ignoreType, int32_t imageNumber, TAlpha& alpha) {
  TMemoryStream stream = TManage::VariantToStream(data);
  return LoadImageFromStream(stream, bitmap, typeName, ignoreType, imageNumber, alpha);
}

bool GetImageDimensions(TMemoryStream& stream, int32_t page, TImageDimensions& dims) {
  try {
    stream.SetPosition(0);
    const ImageFormat* format = DetectImageType(stream.ReadByte());
    stream.SetPosition(0);
    // A PDF gives false as data of no type does, before anything is read and with dims untouched.
    if (!format || format->Code == gfPDF) return false;
    if (!format->Probe) format->Unreadable();
    TImageDimensions read;
    format->Probe(stream, page, read);
    // dims is written only after a complete probe, so a probe that fails part way leaves no
    // half-filled values.
    dims = read;
    return true;
  } catch (const std::exception&) {
    dims = {};
    return false;
  }
}

}  // namespace vl::server

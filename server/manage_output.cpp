// The output road by file extension: WriteFile and the data members.
#include <cerrno>

#include "formats/format_messages.h"
#include "platform/core/exceptions.h"
#include "platform/core/existing_files.h"
#include "platform/core/files.h"
#include "platform/core/strings.h"
#include "server/manage.h"
#include "server/messages.h"

namespace vl::server {

namespace {

// The format an extension (lower case, with its dot) names; any other writes JPEG.
const ImageFormat& FormatForExtension(const WideString& ext) {
  const ImageFormat* format = FormatOfExtension(ext);
  return format ? *format : FormatOf(gfJPG);
}

}  // namespace

void TManage::EncodeImage(const ImageFormat& format, TStream& out, EncodeRoad road, bool keepAlpha) {
  const FormatCodec& codec = CodecOf(format);
  enforce<EInvalidFormat>(codec.Write != nullptr, formatmsg::kUnsupportedImageType);
  if (!keepAlpha && !(codec.FlattensItself && codec.FlattensItself(*this))) FlattenAlpha();
  codec.Write(*this, out, road);
}

void TManage::WriteFile(const WideString& path) {
  enforce<EInvalidGraphic>(bmpMemory->Width() != 0, msg::kNoImageInComponent);
  // Short names are ordinary relative paths here; only the empty one names no file.
  if (path.empty()) RaiseFileCreateError(path, ENOENT);
  const WideString ext = LowerCase(ExtractFileExt(path));
  const ImageFormat& format = FormatForExtension(ext);
  enforce<EInvalidFormat>(CodecOf(format).Write != nullptr, formatmsg::kUnsupportedImageType);
  if (IsExistingFile(path)) {
    switch (FOWModeType) {
      case owNever:
        return;
      case owRename: {
        const WideString base = path.substr(0, path.size() - ext.size());
        for (int64_t n = 1;; ++n) {
          const WideString candidate = base + FOverwriteChr + IntToStr(n) + ext;
          if (!IsExistingFile(candidate)) {
            FFileName = candidate;
            break;
          }
        }
        break;
      }
      default:  // owAlways, and any value outside the three
        FFileName = path;
    }
  } else {
    FFileName = path;
  }
  // The encoder writes into the temporary file as it goes, so the file is never held whole in
  // memory beside the image; the target is replaced only once the encoder has finished.
  TFileWriterStream file(FFileName);
  EncodeImage(format, file, EncodeRoad::Extension, format.Code == gfPNG);
  file.Commit();
}

Variant TManage::FormatData(TGraphicsFormat code) {
  const ImageFormat& format = FormatOf(code);
  const FormatCodec& codec = CodecOf(format);
  const bool keepAlpha = code == gfPNG || (codec.DataKeepsAlpha && codec.DataKeepsAlpha(*this));
  // The block the encoder writes is the block the array hands on.
  TOutputBlockStream encoded;
  EncodeImage(format, encoded, EncodeRoad::Extension, keepAlpha);
  return StreamToVariant(encoded);
}

}  // namespace vl::server

// The bitmap's row of each format of the registry, and the two walks over them: decoding by the
// first byte and encoding by a format code.
#include "bitmapfiles/nv_file_messages.h"
#include "bitmapfiles/nv_file_roads.h"
#include "platform/core/exceptions.h"

namespace vl {

namespace {

using R = TnvFileRoads;

// One row for every row of the registry, in type-code order. The bitmap reads no PDF.
constexpr R::Road kRoads[] = {
    {gfBMP, R::DecodeBMP, R::EncodeBMP},   {gfGIF, R::DecodeGIF, R::EncodeGIF},  {gfJPG, R::DecodeJPEG, R::EncodeJPEG},
    {gfPCX, R::DecodePCX, R::EncodePCX},   {gfPNG, R::DecodePNG, R::EncodePNG},  {gfWBMP, R::DecodeWBMP, R::EncodeWBMP},
    {gfPSD, R::DecodePSD, R::EncodePSD},   {gfTIF, R::DecodeTIFF, R::EncodeTIFF}, {gfPDF, nullptr, R::EncodePDF},
};
static_assert(RowsInCodeOrder(kRoads, &R::Road::code), "RoadOf indexes the rows by the format's code");

}  // namespace

const TnvFileRoads::Road* TnvFileRoads::RoadOf(TGraphicsFormat code) {
  return code >= 0 && size_t(code) < std::size(kRoads) ? &kRoads[size_t(code)] : nullptr;
}

void TnvFileRoads::Decode(TnvBitmapFile& t, TMemoryStream& stream, const TnvBitmapFile& settings, const Reading& how) {
  stream.SetPosition(0);
  const ImageFormat* format = stream.Size() > 0 ? DetectImageType(stream.Memory()[0]) : nullptr;
  const Road* road = format ? RoadOf(format->Code) : nullptr;
  if (!road || !road->Decode) throw EInvalidFormat(how.fromFile ? msg::kNvFileNotSupported : msg::kNvDataNotSupported);
  road->Decode(t, stream, settings, how);
  // Pictures of the file's pixels (Photoshop and XMP thumbnails) would outlive any edit of them: this
  // bitmap's edits cannot tell when they change the pixels, so they are not kept at all.
  t.FFileInfo.DropPreviews();
  t.FXMP.DropPreviews();
  t.InitColorFormat();
}

void TnvFileRoads::DecodeInto(TnvBitmapFile& target, TMemoryStream& stream, const Reading& how) {
  TnvBitmapFile t;
  t.SetKeepICCProfile(target.KeepICCProfile());
  Decode(t, stream, target, how);
  target.Assign(t);
  target.InitColorFormat();
}

void TnvFileRoads::Encode(TnvBitmapFile& image, TGraphicsFormat format, TStream& out, TJPEGQualityRange jpegQuality,
                          const PDFTexts& texts) {
  if (format != gfPNG && image.HasAlpha()) image.CheckAlpha();
  const Road* road = RoadOf(format);
  if (!road || !road->Encode) throw EInvalidFormat(msg::kNvExtensionNotSupported);
  road->Encode(image, out, {jpegQuality, texts});
}

}  // namespace vl

// BMP on the object's roads: the reader's branch with the resolution, and the encoder with the
// object's resolution.
#include "imageprocs/bmpimage.h"
#include "platform/core/exceptions.h"
#include "server/format_codecs.h"
#include "server/manage.h"
#include "server/messages.h"

namespace vl::server {

namespace {

void ReadBmp(TManage& m, TMemoryStream& stream) {
  TBMPImage image;
  image.LoadFromStream(stream);
  m.FDPI = PelsPerMetreToDpi(image.XPelsPerMeter());
  m.FYDPI = PelsPerMetreToDpi(image.YPelsPerMeter());
  m.bmpMemory.Replace(std::move(image));
}

void WriteBmp(TManage& m, TStream& out, EncodeRoad road) {
  // A header of a 0 x 0 image is no file other readers take.
  enforce<EInvalidGraphic>(m.bmpMemory->Width() != 0 && m.bmpMemory->Height() != 0, msg::kBmpEmpty);
  // By type name the platform writer writes the image as it is, without the object's resolution.
  if (road == EncodeRoad::TypeName) return m.bmpMemory->SaveToStream(out);
  // Written from the current image where it is, as a copy with the object's resolution would be.
  SaveBMPImage(*m.bmpMemory, uint32_t(m.DpiToDpm(m.FDPI)), uint32_t(m.DpiToDpm(m.WrittenYDPI())), out);
}

}  // namespace

const FormatCodec kBmpCodec{ReadBmp, WriteBmp};

}  // namespace vl::server

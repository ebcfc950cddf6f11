// BMP on the input and output roads of the object.
#include "imageprocs/bmpimage.h"
#include "platform/core/numbers.h"
#include "server/format_codecs.h"
#include "server/manage.h"

namespace vl::server {

int32_t DpmToDpi(uint32_t pelsPerMetre) { return int32_t(Round(pelsPerMetre / kInchesPerMetre)); }
uint32_t DpiToDpm(int32_t dpi) { return uint32_t(Round(dpi * kInchesPerMetre)); }

namespace {

void ReadBmp(TManage& m, TMemoryStream& stream) {
  TBMPImage image;
  image.LoadFromStream(stream);
  m.FDPI = DpmToDpi(image.XPelsPerMeter());
  m.FYDPI = DpmToDpi(image.YPelsPerMeter());
  *m.bmpMemory = std::move(image);
}

// The platform reader: images for merging carry no resolution.
void LoadBmp(TMemoryStream& stream, TBitmap& bitmap, int32_t, TAlpha&, TLoadedImage&) { bitmap.LoadFromStream(stream); }

void ProbeBmp(TMemoryStream& stream, int32_t, TImageDimensions& dims) {
  TBMPImage probe;
  probe.GetDimensionsFromStream(stream);
  dims = {int32_t(probe.ReadWidth()), int32_t(probe.ReadHeight()), DpmToDpi(probe.ReadXPelsPerMeter()),
          DpmToDpi(probe.ReadYPelsPerMeter())};
}

void WriteBmp(TManage& m, TStream& out, EncodeRoad road) {
  // By type name the platform writer writes the image as it is, without the object's resolution.
  if (road == EncodeRoad::TypeName) return m.bmpMemory->SaveToStream(out);
  TBMPImage copy;
  copy.Assign(*m.bmpMemory);
  copy.SetXPelsPerMeter(DpiToDpm(m.FDPI));
  copy.SetYPelsPerMeter(DpiToDpm(m.FDPI));
  copy.SaveToStream(out);
}

}  // namespace

const FormatCodec kBmpCodec{ReadBmp, LoadBmp, ProbeBmp, WriteBmp, nullptr};

}  // namespace vl::server

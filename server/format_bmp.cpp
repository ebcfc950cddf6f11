// BMP on the input and output roads of the object.
#include "imageprocs/bmpimage.h"
#include "platform/core/numbers.h"
#include "server/format_codecs.h"
#include "server/manage.h"

namespace vl::server {

namespace {

// A file's resolution (an unsigned field) in dots per inch, rounded halves to even.
int32_t DpmToDpi(uint32_t pelsPerMetre) { return int32_t(Round(pelsPerMetre / kInchesPerMetre)); }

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
  const uint32_t pelsPerMetre = uint32_t(m.DpiToDpm(m.FDPI));
  copy.SetXPelsPerMeter(pelsPerMetre);
  copy.SetYPelsPerMeter(pelsPerMetre);
  copy.SaveToStream(out);
}

}  // namespace

const FormatCodec kBmpCodec{ReadBmp, LoadBmp, ProbeBmp, WriteBmp, nullptr};

}  // namespace vl::server

// PCX on the input and output roads of the object: the reader's branch with the resolution, the
// loader of images for merging, the size probe, the encoder with the object's resolution, and
// PCXData.
#include "codecs/pcx/pcx_image.h"
#include "server/dispids.h"
#include "server/format_codecs.h"
#include "server/manage.h"

namespace vl::server {

namespace {

void ReadPcx(TManage& m, TMemoryStream& stream) {
  TPCXImage pcx;
  pcx.LoadFromStream(stream);
  *m.bmpMemory = std::move(pcx.Bitmap());
  m.FDPI = pcx.XDPI();
  m.FYDPI = pcx.YDPI();
}

void LoadPcx(TMemoryStream& stream, TBitmap& bitmap, int32_t, TAlpha&, TLoadedImage&) {
  TPCXImage pcx;
  pcx.LoadFromStream(stream);
  bitmap = std::move(pcx.Bitmap());
}

void ProbePcx(TMemoryStream& stream, int32_t, TImageDimensions& dims) {
  TPCXImage probe;
  probe.GetDimensionsFromStream(stream);
  dims = {probe.ReadWidth(), probe.ReadHeight(), probe.ReadXDPI(), probe.ReadYDPI()};
}

void WritePcx(TManage& m, TStream& out, EncodeRoad) {
  TPCXImage pcx;
  pcx.Assign(*m.bmpMemory);
  pcx.SetXDPI(m.FDPI);
  pcx.SetYDPI(m.WrittenYDPI());
  pcx.SaveToStream(out);
}

}  // namespace

const FormatCodec kPcxCodec{ReadPcx, LoadPcx, ProbePcx, WritePcx, nullptr};

void RegisterPcxMembers(ManageTable& t) {
  t.Get(u"PCXData", dispid::PCXData, [](TManage& m) { return m.FormatData(gfPCX); });
}

}  // namespace vl::server

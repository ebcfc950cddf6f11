// PCX on the object's roads: the reader's branch with the resolution, the encoder with the
// object's resolution, and PCXData.
#include "codecs/pcx/pcx_image.h"
#include "server/dispids.h"
#include "server/format_codecs.h"
#include "server/manage.h"

namespace vl::server {

namespace {

void ReadPcx(TManage& m, TMemoryStream& stream) {
  TPCXImage pcx;
  pcx.LoadFromStream(stream);
  m.bmpMemory.Replace(std::move(pcx.Bitmap()));
  m.FDPI = pcx.XDPI();
  m.FYDPI = pcx.YDPI();
}

void WritePcx(TManage& m, TStream& out, EncodeRoad) {
  TPCXImage pcx;
  // The encoder reads the current image where it is, without a copy.
  pcx.AssignBorrowed(*m.bmpMemory);
  pcx.SetXDPI(m.FDPI);
  pcx.SetYDPI(m.WrittenYDPI());
  pcx.SaveToStream(out);
}

}  // namespace

const FormatCodec kPcxCodec{ReadPcx, WritePcx};

void RegisterPcxMembers(ManageTable& t) {
  t.Get(u"PCXData", dispid::PCXData, [](TManage& m) { return m.FormatData(gfPCX); });
}

}  // namespace vl::server

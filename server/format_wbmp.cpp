// WBMP on the object's roads: the reader's branch (no resolution), the encoder, and WbmpData.
#include "codecs/wbmp/wbmp_image.h"
#include "server/dispids.h"
#include "server/format_codecs.h"
#include "server/manage.h"

namespace vl::server {

namespace {

void ReadWbmp(TManage& m, TMemoryStream& stream) {
  TWBMPImage wbmp;
  wbmp.LoadFromStream(stream);
  m.bmpMemory.Replace(std::move(wbmp.Bitmap()));
  m.FDPI = 0;
  m.FYDPI = 0;
}

void WriteWbmp(TManage& m, TStream& out, EncodeRoad) {
  enforce<EInvalidGraphic>(m.bmpMemory->Width() != 0 && m.bmpMemory->Height() != 0, msg::kWbmpEmpty);
  TWBMPImage wbmp;
  // Coded from the current image where it is, without its black-and-white copy.
  wbmp.AssignBorrowed(*m.bmpMemory);
  wbmp.SaveToStream(out);
}

}  // namespace

const FormatCodec kWbmpCodec{ReadWbmp, WriteWbmp};

void RegisterWbmpMembers(ManageTable& t) {
  t.Get(u"WbmpData", dispid::WbmpData, [](TManage& m) { return m.FormatData(gfWBMP); });
}

}  // namespace vl::server

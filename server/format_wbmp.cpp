// WBMP on the input and output roads of the object: the reader's branch (no resolution), the
// loader of images for merging, the size probe, the encoder, and WbmpData.
#include "codecs/wbmp/wbmp_image.h"
#include "server/dispids.h"
#include "server/format_codecs.h"
#include "server/manage.h"

namespace vl::server {

namespace {

void ReadWbmp(TManage& m, TMemoryStream& stream) {
  TWBMPImage wbmp;
  wbmp.LoadFromStream(stream);
  *m.bmpMemory = std::move(wbmp.Bitmap());
  m.FDPI = 0;
  m.FYDPI = 0;
}

void LoadWbmp(TMemoryStream& stream, TBitmap& bitmap, int32_t, TAlpha&, TLoadedImage&) {
  TWBMPImage wbmp;
  wbmp.LoadFromStream(stream);
  bitmap = std::move(wbmp.Bitmap());
}

void ProbeWbmp(TMemoryStream& stream, int32_t, TImageDimensions& dims) {
  TWBMPImage probe;
  int32_t width = 0, height = 0;
  probe.GetDimensionsFromStream(stream, width, height);
  dims = {width, height, 0, 0};
}

void WriteWbmp(TManage& m, TStream& out, EncodeRoad) {
  enforce<EInvalidGraphic>(m.bmpMemory->Width() != 0 && m.bmpMemory->Height() != 0, msg::kWbmpEmpty);
  TWBMPImage wbmp;
  wbmp.Assign(*m.bmpMemory);
  wbmp.SaveToStream(out);
}

}  // namespace

const FormatCodec kWbmpCodec{ReadWbmp, LoadWbmp, ProbeWbmp, WriteWbmp, nullptr};

void RegisterWbmpMembers(ManageTable& t) {
  t.Get(u"WbmpData", dispid::WbmpData, [](TManage& m) { return m.FormatData(gfWBMP); });
}

}  // namespace vl::server

// The input and output roads: reading, writing by extension and by type name, byte arrays,
// Base64 and the ASP response.
#include "server/dispids.h"
#include "server/manage.h"

namespace vl::server {

namespace {

template <TGraphicsFormat F>
Variant Data(TManage& m) {
  return m.FormatData(F);
}

}  // namespace

void RegisterInputOutputMembers(ManageTable& t) {
  t.Method(u"ReadFile", 0x3, &TManage::ReadFile, {u"Path"});
  t.Method(u"ReadData", 0x13, &TManage::ReadData, {u"ImgType", u"ImgData"});
  t.Method(u"ReadStream", 0x15, &TManage::ReadStream, {u"ImgType", u"FileData"});
  t.Method(u"ReadVariant", 0xC9, &TManage::ReadVariant, {u"FileData"});

  t.Method(u"WriteFile", 0x4, &TManage::WriteFile, {u"Path"});
  t.Get(u"BMPData", dispid::BMPData, Data<gfBMP>);

  t.Get(u"NewFileSize", 0x31, &TManage::GetNewFileSize, {u"ImgType"});
  t.Method(u"StreamToBrowser", 0x157, &TManage::StreamToBrowser, {u"ImgType"});
  t.Method(u"Base64In", 0x162, &TManage::Base64In, {u"Input"});
  t.Method(u"Base64Out", 0x163, &TManage::Base64Out, {u"ImgType"});
}

}  // namespace vl::server

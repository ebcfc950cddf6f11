// The JPEG members that are more than a stored setting: the encoded bytes and the greyscale
// switch, which also turns the current image grey.
#include "server/dispids.h"
#include "server/manage.h"

namespace vl::server {

namespace {

Variant JpegData(TManage& m) { return m.FormatData(gfJPG); }

}  // namespace

void TManage::SetJpegGrayScale(bool value) {
  FJpegGrayScale = value;
  if (value) GrayScale();
}

void RegisterJpegMembers(ManageTable& t) {
  t.Get(u"JPGData", dispid::JPGData, JpegData);
  t.Property(u"JpegGrayScale", dispid::JpegGrayScale, &TManage::GetJpegGrayScale, &TManage::SetJpegGrayScale);
  t.Property(u"JpegGreyScale", dispid::JpegGreyScale, &TManage::GetJpegGrayScale, &TManage::SetJpegGrayScale);
}

}  // namespace vl::server

// The JPEG members that are more than a stored setting: the encoded bytes and the greyscale
// switch, which also turns the current image grey.
#include "imageprocs/colour_depth.h"
#include "server/dispids.h"
#include "server/manage.h"

namespace vl::server {

namespace {

Variant JpegData(TManage& m) { return m.FormatData(gfJPG); }

}  // namespace

void TManage::SetJpegGrayScale(bool value) {
  FJpegGrayScale = value;
  if (!value) return;
  ColoursComputed();
  TBitmap grey;
  ConvertToGreyscale(*bmpMemory, grey);
  *bmpMemory = std::move(grey);
  UpdateColourDepth();
}

void RegisterJpegMembers(ManageTable& t) {
  t.Get(u"JPGData", dispid::JPGData, JpegData);
  t.Property(u"JpegGrayScale", dispid::JpegGrayScale, &TManage::GetJpegGrayScale, &TManage::SetJpegGrayScale);
  t.Property(u"JpegGreyScale", dispid::JpegGreyScale, &TManage::GetJpegGrayScale, &TManage::SetJpegGrayScale);
}

}  // namespace vl::server

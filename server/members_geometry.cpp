// Registration of the geometry and resolution members (bodies in manage_geometry.cpp).
#include "server/manage.h"

namespace vl::server {

void RegisterGeometryMembers(ManageTable& t) {
  // Scale and NewScale both run Scale under IDs 0xA and 0x46, so the two names behave the same.
  t.Method(u"Scale", 0xA, &TManage::Scale, {u"Factor"});
  t.Method(u"NewScale", 0x46, &TManage::Scale, {u"Factor"});
  t.Method(u"Resize", 0x9, &TManage::Resize, {u"Xnew", u"Ynew"});
  t.Method(u"ResizeFit", 0xCC, &TManage::ResizeFit, {u"MaxWidth", u"MaxHeight"});
  t.Method(u"Crop", 0xB, &TManage::Crop, {u"x1", u"y1", u"x2", u"y2"});
  t.Method(u"Rotate", 0xC, &TManage::Rotate, {u"Angle"});
  t.Method(u"FlipX", 0x43, &TManage::FlipX);
  t.Method(u"FlipY", 0x44, &TManage::FlipY);
  t.Property(u"DPI", 0x4C, &TManage::GetDPI, &TManage::SetDPI);
  // YDPI reads FYDPI as a read-only field, and only DPI has a setter.
  t.ReadOnlyField(u"YDPI", 0xFA, &TManage::FYDPI);
  // DpiToDpm and DpmToDpi are Gets that take their value as an argument.
  t.Get(u"DpiToDpm", 0x4E, &TManage::DpiToDpm, {u"DPI"});
  t.Get(u"DpmToDpi", 0x4F, &TManage::DpmToDpi, {u"DPM"});
}

}  // namespace vl::server

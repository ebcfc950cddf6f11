// The members of the object itself and of its current image.
#include "server/dispids.h"
#include "server/manage.h"

namespace vl::server {

void RegisterCoreMembers(ManageTable& t) {
  t.Get(u"Version", dispid::Version, &TManage::GetVersion);
  // The put, which converts the image, belongs with the colour members.
  t.Get(u"ColorDepth", 0x2F, &TManage::GetColorDepth);
  t.Get(u"Width", 0x8, &TManage::GetWidth);
  t.Get(u"Height", 0x6, &TManage::GetHeight);
}

}  // namespace vl::server

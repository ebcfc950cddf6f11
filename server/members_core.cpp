// The members of the object itself.
#include "server/dispids.h"
#include "server/manage.h"

namespace vl::server {

void RegisterCoreMembers(ManageTable& t) {
  t.Get(u"Version", dispid::Version, &TManage::GetVersion);
  // The put, which converts the image, belongs with the colour members.
  t.Get(u"ColorDepth", 0x2F, &TManage::GetColorDepth);
}

}  // namespace vl::server

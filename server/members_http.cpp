// Reading images from HTTP and HTTPS addresses. The URL and HTTP settings are registered with
// the other settings.
#include "server/manage.h"

namespace vl::server {

void RegisterHttpMembers(ManageTable& t) { t.Method(u"ReadURL", 0x30, &TManage::ReadURL, {u"URL"}); }

}  // namespace vl::server

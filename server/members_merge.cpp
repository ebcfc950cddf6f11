// Registration of the merge members (bodies in manage_merge.cpp); Tile and TransPercent are with
// the settings.
#include "server/manage.h"

namespace vl::server {

void RegisterMergeMembers(ManageTable& t) {
  t.Method(u"MergeBack", 0x11, &TManage::MergeBack, {u"Foreground", u"x", u"y"});
  t.Method(u"MergeBackBin", 0x19, &TManage::MergeBackBin, {u"Foreground", u"ImgType", u"x", u"y"});
  t.Method(u"MergeBackHDC", 0xA4, &TManage::MergeBackHDC, {u"Handle", u"x", u"y"});
  t.Method(u"MergeFront", 0x10, &TManage::MergeFront, {u"Background", u"x", u"y"});
  t.Method(u"MergeFrontBin", 0x14, &TManage::MergeFrontBin, {u"Background", u"ImgType", u"x", u"y"});
  t.Method(u"MergeFrontHDC", 0xA5, &TManage::MergeFrontHDC, {u"Handle", u"x", u"y"});
}

}  // namespace vl::server

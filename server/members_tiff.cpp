// The TIFF page members and the TIFF data member.
#include "server/dispids.h"
#include "server/manage.h"

namespace vl::server {

void RegisterTiffMembers(ManageTable& t) {
  t.Get(u"TIFData", dispid::TIFData, [](TManage& m) { return m.FormatData(gfTIF); });
  t.Method(u"DeleteTIF", 0xD8, &TManage::DeleteTIF, {u"Source", u"Dest", u"First", u"Count"});
  t.Method(u"InsertTIF", 0xD9, &TManage::InsertTIF, {u"Source", u"Dest", u"Page"});
  t.Method(u"AddToTIF", 0xDE, &TManage::AddToTIF, {u"Page"});
  t.Method(u"ClearTIF", 0xDF, &TManage::ClearTIF);
}

}  // namespace vl::server

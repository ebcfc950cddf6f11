// The metadata members that read or change the metadata of files and byte arrays without
// decoding their image.
#include "server/manage.h"

namespace vl::server {

void RegisterFileMetadataMembers(ManageTable& t) {
  t.Method(u"ReadMetaData", 0xF2, &TManage::ReadMetaData, {u"Path"});
  t.Method(u"OverwriteMetaDataBin", 0xF3, &TManage::OverwriteMetaDataBin, {u"FileData"});
  t.Method(u"DeleteTrailingData", 0x12C, &TManage::DeleteTrailingData, {u"FileName"});
  t.Method(u"DeleteTrailingDataBin", 0x12D, &TManage::DeleteTrailingDataBin, {u"FileData"});
}

}  // namespace vl::server

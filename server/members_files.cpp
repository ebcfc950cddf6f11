// The file-system and utility members.
#include "server/dispids.h"
#include "server/manage.h"

namespace vl::server {

// Gets can take arguments here: FileExists is read with a file name and ParentDir with a path.
void RegisterFileMembers(ManageTable& t) {
  t.Get(u"FileExists", 0x22, &TManage::GetFileExists, {u"FileName"});
  t.Get(u"CurrentDir", 0x23, &TManage::GetCurrentDir);
  t.Get(u"ParentDir", 0x24, &TManage::GetParentDir, {u"Path"});
  t.Method(u"Rename", 0x25, &TManage::Rename, {u"OldName", u"NewName"});
  t.Method(u"Delete", 0x26, &TManage::Delete, {u"FileName"});
  t.Method(u"Copy", 0x27, &TManage::Copy, {u"OldName", u"NewName"});
  t.Method(u"AppendToFile", 0x28, &TManage::AppendToFile, {u"FileName", u"NewLine"});
  // GetFileName and GetExtension are Methods despite the Get prefix, while GetTickCount is a Get
  // that takes no arguments.
  t.Method(u"GetFileName", 0x55, &TManage::GetFileName, {u"Path"});
  t.Method(u"GetExtension", 0x56, &TManage::GetExtension, {u"Path"});
  t.Property(u"DirName", 0x79, &TManage::GetDirName, &TManage::SetDirName);
  t.Get(u"FileList", 0x83, &TManage::GetFileList);
  t.Get(u"GetTickCount", 0xC7, &TManage::GetTickCount);
  t.Method(u"DecodeUTF8", 0x133, &TManage::DecodeUTF8, {u"InStr"});
}

}  // namespace vl::server

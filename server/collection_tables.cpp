// The member tables of the two collections, FontList and FileList.
#include "platform/com/member_table.h"
#include "server/file_list.h"
#include "server/font_list.h"
#include "server/typelib.h"

namespace vl::server {

// Built once, on the first call: the function-local statics are set up thread-safely by the
// language, and the returned reference stays valid until exit.
const com::DispatchTable& FontListDispatchTable() {
  static const com::DispatchTable& table = []() -> const com::DispatchTable& {
    // Named after the library's name with ".FontList" added.
    static com::DispatchTable built(kFontListInterface, Identity().libraryName + std::u16string(u".FontList"));
    com::MemberTable<TFontList> t(built);
    // Dispid 0 makes Item the default member, so a bare index reaches it.
    t.Get(u"Item", 0x0, &TFontList::GetItem, {u"Index"});
    t.Get(u"Count", 0x1, &TFontList::GetCount);
    // DISPID_NEWENUM is what lets callers enumerate the collection.
    t.Get(u"NewEnum", com::DISPID_NEWENUM, &TFontList::GetNewEnum);
    return built;
  }();
  return table;
}

const com::DispatchTable& FileListDispatchTable() {
  static const com::DispatchTable& table = []() -> const com::DispatchTable& {
    static com::DispatchTable built(kFileListInterface, Identity().libraryName + std::u16string(u".FileList"));
    com::MemberTable<TFileList> t(built);
    t.Get(u"Item", 0x0, &TFileList::GetItem, {u"Index"});
    t.Get(u"Count", 0x1, &TFileList::GetCount);
    // A field, bound straight to FSortMethod, so reads and writes need no accessor methods.
    t.Field(u"SortMethod", 0x2, &TFileList::FSortMethod);
    t.Method(u"SetFileList", 0x4, &TFileList::SetFileList, {u"DirName"});
    t.Get(u"NewEnum", com::DISPID_NEWENUM, &TFileList::GetNewEnum);
    return built;
  }();
  return table;
}

}  // namespace vl::server

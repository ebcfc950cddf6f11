// The member tables of the two collections, FontList and FileList. Their members join here as
// the collections are built.
#include "server/typelib.h"

namespace vl::server {

const com::DispatchTable& FontListDispatchTable() {
  static const com::DispatchTable table(kFontListInterface, Identity().libraryName + std::u16string(u".FontList"));
  return table;
}

const com::DispatchTable& FileListDispatchTable() {
  static const com::DispatchTable table(kFileListInterface, Identity().libraryName + std::u16string(u".FileList"));
  return table;
}

}  // namespace vl::server

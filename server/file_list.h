// FileList: the files of one folder, for scripts to count, index and walk. Manage creates it on
// first use and fills it when the script sets DirName; clients cannot create it themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/types.h"
#include "server/name_collection.h"
#include "server/typelib.h"

namespace vl::server {

class TFileList final : public TNameCollection {
 public:
  // An empty list (sort method stNameAsc), referenced once for the caller.
  static TFileList* Create();

  // ---- IFileList (Count, Item and NewEnum come with the collection) ----------------------
  // Lists the files of a folder (or of a pattern such as /srv/img/*.jpg) in the order of
  // FSortMethod; a missing folder, an empty name or an unknown order give an empty list.
  void SetFileList(const WideString& dirName);

  TOleEnum FSortMethod = stNameAsc;

 private:
  TFileList();
};

// The extension a script sees: from the last "." of the name part on, unless that dot is the
// path's first character (".htaccess" has none); empty when there is no such dot.
WideString ScriptFileExt(std::u16string_view path);

// The names of the files that the search pattern of a DirName finds, in the order of the sort
// method (the listing behind SetFileList).
std::vector<WideString> ListFiles(const WideString& dirName, TOleEnum sortMethod);

}  // namespace vl::server

// FileList: the files of one folder, for scripts to count, index and walk. Manage creates it on
// first use and fills it when the script sets DirName; clients cannot create it themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/com/auto_object.h"
#include "platform/com/variant.h"
#include "platform/core/types.h"
#include "server/typelib.h"

namespace vl::server {

// One listing as the enumerators see it. A new listing replaces the whole list, so an
// enumerator keeps walking the names it started with.
using FileNames = std::shared_ptr<const std::vector<WideString>>;

// A position in a listing and the enumerator steps over it.
struct FileNameCursor {
  FileNames names;
  uint32_t index = 0;  // the next name to hand out

  // Up to count names as string values from the position on; S_OK when count were given.
  com::HRESULT Next(uint32_t count, com::VARIANT* items, uint32_t* fetched);
  // S_OK when count names were left to skip; otherwise the position goes to the end.
  com::HRESULT Skip(uint32_t count);
  com::HRESULT Reset() {
    index = 0;
    return com::S_OK;
  }
  // A new enumerator with this listing and position.
  com::HRESULT Clone(com::IEnumVARIANT** out) const;
};

// A new enumerator at the cursor's listing and position, referenced once for the caller.
com::IEnumVARIANT* NewFileListEnumerator(FileNameCursor cursor);

class TFileList final : public com::TAutoObject, public com::IEnumVARIANT {
 public:
  // An empty list (sort method stNameAsc), referenced once for the caller.
  static TFileList* Create();

  com::HRESULT QueryInterface(const com::Guid& iid, void** out) override { return TAutoObject::QueryInterface(iid, out); }
  uint32_t AddRef() override { return TAutoObject::AddRef(); }
  uint32_t Release() override { return TAutoObject::Release(); }

  // The collection is an enumerator itself, with a position of its own (FIndex) that only
  // SetFileList and Reset move back.
  com::HRESULT Next(uint32_t count, com::VARIANT* items, uint32_t* fetched) override;
  com::HRESULT Skip(uint32_t count) override;
  com::HRESULT Reset() override;
  // A new enumerator with this one's listing and position.
  com::HRESULT Clone(com::IEnumVARIANT** out) override;

  // ---- IFileList ------------------------------------------------------------------------------
  int32_t GetCount() const { return int32_t(PCollection()->size()); }
  // The name at a 0-based index; an empty string for any index outside the list.
  com::Variant GetItem(int32_t index) const;
  // A new enumerator over the current listing, at its start, so that every loop over the
  // collection sees every file.
  com::ComPtr<com::IUnknown> GetNewEnum() const;
  // Lists the files of a folder (or of a pattern such as /srv/img/*.jpg) in the order of
  // FSortMethod; a missing folder, an empty name or an unknown order give an empty list.
  void SetFileList(const WideString& dirName);

  TOleEnum FSortMethod = stNameAsc;

  const FileNames& PCollection() const { return FCursor.names; }
  uint32_t FIndex() const { return FCursor.index; }

 private:
  TFileList();
  void* QueryOtherInterface(const com::Guid& iid) override;

  FileNameCursor FCursor;
};

// The extension a script sees: from the last "." of the name part on, unless that dot is the
// path's first character (".htaccess" has none); empty when there is no such dot.
WideString ScriptFileExt(std::u16string_view path);

// The names of the files that the search pattern of a DirName finds, in the order of the sort
// method (the listing behind SetFileList).
std::vector<WideString> ListFiles(const WideString& dirName, TOleEnum sortMethod);

}  // namespace vl::server

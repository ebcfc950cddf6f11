// What the collections of names (FileList, FontList) share: a listing of names that scripts
// count, index and walk, the enumerators over it, and the collection that is an enumerator
// itself.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/com/auto_object.h"
#include "platform/com/variant.h"
#include "platform/core/types.h"

namespace vl::server {

// One listing as the enumerators see it. A new listing replaces the whole list, so an
// enumerator keeps walking the names it started with.
using NameListing = std::shared_ptr<const std::vector<WideString>>;

// A position in a listing and the enumerator steps over it.
struct NameCursor {
  NameListing names;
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
com::IEnumVARIANT* NewNameEnumerator(NameCursor cursor);

class TNameCollection : public com::TAutoObject, public com::IEnumVARIANT {
 public:
  com::HRESULT QueryInterface(const com::Guid& iid, void** out) override { return TAutoObject::QueryInterface(iid, out); }
  uint32_t AddRef() override { return TAutoObject::AddRef(); }
  uint32_t Release() override { return TAutoObject::Release(); }

  // The collection is an enumerator itself, with a position of its own (FIndex) that only a
  // new listing and Reset move back.
  com::HRESULT Next(uint32_t count, com::VARIANT* items, uint32_t* fetched) override;
  com::HRESULT Skip(uint32_t count) override;
  com::HRESULT Reset() override;
  // A new enumerator with this one's listing and position.
  com::HRESULT Clone(com::IEnumVARIANT** out) override;

  int32_t GetCount() const { return int32_t(PCollection()->size()); }
  // The name at a 0-based index; an empty string for any index outside the list.
  com::Variant GetItem(int32_t index) const;
  // A new enumerator over the current listing, at its start, so that every loop over the
  // collection sees every name.
  com::ComPtr<com::IUnknown> GetNewEnum() const;

  const NameListing& PCollection() const { return FCursor.names; }
  uint32_t FIndex() const { return FCursor.index; }

 protected:
  TNameCollection(const com::DispatchTable& table, com::ITypeInfo* typeInfo, NameListing names);
  void SetNames(NameListing names) { FCursor = {std::move(names), 0}; }

 private:
  void* QueryOtherInterface(const com::Guid& iid) override;

  NameCursor FCursor;
};

}  // namespace vl::server

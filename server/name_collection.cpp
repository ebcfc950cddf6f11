/*
 * Enumerates a shared, immutable list of names. NameCursor holds the listing and a position and
 * carries out the Next, Skip, Reset and Clone steps. TNameEnum wraps one cursor in a
 * reference-counted IEnumVARIANT, and TNameCollection keeps a cursor of its own so that the
 * collection itself can be enumerated. Each enumerator copies the shared_ptr, so a listing stays
 * alive for as long as any enumerator still holds it, even after the collection has moved to a new
 * one.
 */
#include "server/name_collection.h"

#include <atomic>
#include <new>

#include "platform/com/module.h"

namespace vl::server {

// ---- Enumeration ------------------------------------------------------------------------------

com::HRESULT NameCursor::Next(uint32_t count, com::VARIANT* items, uint32_t* fetched) {
  if (fetched) *fetched = 0;
  // fetched is zeroed first, so this error still leaves it at 0; items may be null only when no
  // names are asked for.
  if (count > 0 && !items) return com::E_POINTER;
  uint32_t given = 0;
  // With 5 names, index 3 and a count of 4, two names are given, fetched is 2 and the result is
  // S_FALSE.
  while (given < count && index < names->size()) {
    items[given] = com::Variant::String((*names)[index]).Detach();
    ++given;
    ++index;
  }
  if (fetched) *fetched = given;
  return given == count ? com::S_OK : com::S_FALSE;
}

com::HRESULT NameCursor::Skip(uint32_t count) {
  // The sum is taken in 64 bits so that a large count cannot wrap; with 5 names at index 2,
  // Skip(3) lands on 5 with S_OK, while Skip(4) stops at 5 with S_FALSE.
  if (uint64_t(index) + count <= names->size()) {
    index += count;
    return com::S_OK;
  }
  index = uint32_t(names->size());
  return com::S_FALSE;
}

com::HRESULT NameCursor::Clone(com::IEnumVARIANT** out) const {
  if (!out) return com::E_POINTER;
  *out = NewNameEnumerator(*this);
  // The copied cursor shares the listing but moves on its own; a failed allocation gives null.
  return *out ? com::S_OK : com::E_OUTOFMEMORY;
}

namespace {

// An enumerator of its own over one listing, as NewEnum and Clone hand them out.
class TNameEnum final : public com::IEnumVARIANT {
 public:
  explicit TNameEnum(NameCursor cursor) : cursor_(std::move(cursor)) { com::module::ObjectCreated(); }
  TNameEnum(const TNameEnum&) = delete;
  TNameEnum& operator=(const TNameEnum&) = delete;

  com::HRESULT QueryInterface(const com::Guid& iid, void** out) override {
    if (!out) return com::E_POINTER;
    *out = nullptr;
    if (iid != com::IUnknown::kIid && iid != com::IEnumVARIANT::kIid) return com::E_NOINTERFACE;
    *out = static_cast<com::IEnumVARIANT*>(this);
    AddRef();
    return com::S_OK;
  }
  uint32_t AddRef() override { return ++refs_; }
  // refs_ starts at 1 for the creator's reference, and the last Release deletes the object, which
  // is why the destructor is private.
  uint32_t Release() override {
    const uint32_t n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  com::HRESULT Next(uint32_t count, com::VARIANT* items, uint32_t* fetched) override {
    return cursor_.Next(count, items, fetched);
  }
  com::HRESULT Skip(uint32_t count) override { return cursor_.Skip(count); }
  com::HRESULT Reset() override { return cursor_.Reset(); }
  com::HRESULT Clone(com::IEnumVARIANT** out) override { return cursor_.Clone(out); }

 private:
  ~TNameEnum() { com::module::ObjectDestroyed(); }
  std::atomic<uint32_t> refs_{1};
  NameCursor cursor_;
};

}  // namespace

com::IEnumVARIANT* NewNameEnumerator(NameCursor cursor) {
  return new (std::nothrow) TNameEnum(std::move(cursor));
}

// ---- The collection ---------------------------------------------------------------------------

TNameCollection::TNameCollection(const com::DispatchTable& table, com::ITypeInfo* typeInfo, NameListing names)
    : TAutoObject(table, typeInfo), FCursor{std::move(names), 0} {}

void* TNameCollection::QueryOtherInterface(const com::Guid& iid) {
  return iid == com::IEnumVARIANT::kIid ? static_cast<com::IEnumVARIANT*>(this) : nullptr;
}

com::HRESULT TNameCollection::Next(uint32_t count, com::VARIANT* items, uint32_t* fetched) {
  return FCursor.Next(count, items, fetched);
}

com::HRESULT TNameCollection::Skip(uint32_t count) { return FCursor.Skip(count); }

com::HRESULT TNameCollection::Reset() { return FCursor.Reset(); }

com::HRESULT TNameCollection::Clone(com::IEnumVARIANT** out) { return FCursor.Clone(out); }

com::Variant TNameCollection::GetItem(int32_t index) const {
  const auto& names = *PCollection();
  // A negative or too large index yields an empty string rather than an error.
  return com::Variant::String(index >= 0 && size_t(index) < names.size() ? names[size_t(index)] : WideString());
}

com::ComPtr<com::IUnknown> TNameCollection::GetNewEnum() const {
  com::IEnumVARIANT* e = NewNameEnumerator({PCollection(), 0});
  if (!e) throw std::bad_alloc();
  // Adopt takes over the single reference that the enumerator was created with.
  return com::ComPtr<com::IUnknown>::Adopt(e);
}

}  // namespace vl::server

// The automation object: an object that answers IDispatch through the member table of its
// interface, reports failures through error objects (ISupportErrorInfo) and counts towards its
// module's live objects. Classes derive from it and hand their table to the constructor.
#pragma once

#include <atomic>

#include "platform/com/dispatch.h"
#include "platform/com/interfaces.h"
#include "platform/com/typeinfo.h"

namespace vl::com {

class TAutoObject : public IDispatch, public ISupportErrorInfo {
 public:
  TAutoObject(const TAutoObject&) = delete;
  TAutoObject& operator=(const TAutoObject&) = delete;

  // Runs once, right after construction and before the first client call (the class factory
  // calls it). Derived classes call the inherited one first.
  virtual void Initialize() {}

  HRESULT QueryInterface(const Guid& iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  HRESULT GetTypeInfoCount(uint32_t* count) override;
  HRESULT GetTypeInfo(uint32_t index, LCID lcid, ITypeInfo** out) override;
  HRESULT GetIDsOfNames(const Guid& iid, const char16_t* const* names, uint32_t count, LCID lcid,
                        DISPID* ids) override;
  HRESULT Invoke(DISPID id, const Guid& iid, LCID lcid, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep, uint32_t* argErr) override;

  HRESULT InterfaceSupportsErrorInfo(const Guid& iid) override;

  IDispatch* AsDispatch() { return static_cast<IDispatch*>(this); }
  const DispatchTable& Table() const { return table_; }

 protected:
  // The object starts with one reference, its creator's. typeInfo may be null.
  TAutoObject(const DispatchTable& table, ITypeInfo* typeInfo);
  virtual ~TAutoObject();
  // Further interfaces of a derived class: return the pointer (not yet referenced) or nullptr.
  virtual void* QueryOtherInterface(const Guid& iid);

 private:
  std::atomic<uint32_t> refs_{1};
  const DispatchTable& table_;
  ITypeInfo* typeInfo_;
};

// An automation object that also answers an interface of its own derived from IDispatch (a dual
// interface whose other functions the class implements): both faces share one object.
template <class Iface>
class TAutoDualObject : public TAutoObject, public Iface {
 public:
  HRESULT QueryInterface(const Guid& iid, void** out) override { return TAutoObject::QueryInterface(iid, out); }
  uint32_t AddRef() override { return TAutoObject::AddRef(); }
  uint32_t Release() override { return TAutoObject::Release(); }
  HRESULT GetTypeInfoCount(uint32_t* count) override { return TAutoObject::GetTypeInfoCount(count); }
  HRESULT GetTypeInfo(uint32_t index, LCID lcid, ITypeInfo** out) override {
    return TAutoObject::GetTypeInfo(index, lcid, out);
  }
  HRESULT GetIDsOfNames(const Guid& iid, const char16_t* const* names, uint32_t count, LCID lcid,
                        DISPID* ids) override {
    return TAutoObject::GetIDsOfNames(iid, names, count, lcid, ids);
  }
  HRESULT Invoke(DISPID id, const Guid& iid, LCID lcid, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep, uint32_t* argErr) override {
    return TAutoObject::Invoke(id, iid, lcid, flags, params, result, excep, argErr);
  }

 protected:
  using TAutoObject::TAutoObject;
  void* QueryOtherInterface(const Guid& iid) override {
    return iid == Iface::kIid ? static_cast<Iface*>(this) : nullptr;
  }
};

}  // namespace vl::com

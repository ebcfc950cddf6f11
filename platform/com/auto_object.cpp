#include "platform/com/auto_object.h"

#include "platform/com/module.h"

namespace vl::com {

TAutoObject::TAutoObject(const DispatchTable& table, ITypeInfo* typeInfo) : table_(table), typeInfo_(typeInfo) {
  module::ObjectCreated();
}

TAutoObject::~TAutoObject() { module::ObjectDestroyed(); }

void* TAutoObject::QueryOtherInterface(const Guid&) { return nullptr; }

HRESULT TAutoObject::QueryInterface(const Guid& iid, void** out) {
  if (!out) return E_POINTER;
  // A derived class's own face of its interface comes first: a dual interface with functions of
  // its own must not be answered with the plain dispatch face.
  void* p = QueryOtherInterface(iid);
  if (!p && (iid == IUnknown::kIid || iid == IDispatch::kIid || iid == table_.iid())) p = static_cast<IDispatch*>(this);
  if (!p && iid == ISupportErrorInfo::kIid) p = static_cast<ISupportErrorInfo*>(this);
  *out = p;
  if (!p) return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

uint32_t TAutoObject::AddRef() { return ++refs_; }

uint32_t TAutoObject::Release() {
  const uint32_t n = --refs_;
  if (n == 0) delete this;
  return n;
}

HRESULT TAutoObject::GetTypeInfoCount(uint32_t* count) {
  if (!count) return E_POINTER;
  *count = typeInfo_ ? 1 : 0;
  return S_OK;
}

HRESULT TAutoObject::GetTypeInfo(uint32_t index, LCID, ITypeInfo** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (index != 0 || !typeInfo_) return DISP_E_BADINDEX;
  typeInfo_->AddRef();
  *out = typeInfo_;
  return S_OK;
}

HRESULT TAutoObject::GetIDsOfNames(const Guid&, const char16_t* const* names, uint32_t count, LCID, DISPID* ids) {
  return table_.GetIDsOfNames(names, count, ids);
}

HRESULT TAutoObject::Invoke(DISPID id, const Guid&, LCID, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                            EXCEPINFO* excep, uint32_t* argErr) {
  // The object stays alive while its member runs, whatever the member releases.
  AddRef();
  const HRESULT hr = table_.Invoke(*this, id, flags, params, result, excep, argErr);
  Release();
  return hr;
}

HRESULT TAutoObject::InterfaceSupportsErrorInfo(const Guid& iid) {
  return iid == table_.iid() || iid == IDispatch::kIid ? S_OK : S_FALSE;
}

}  // namespace vl::com

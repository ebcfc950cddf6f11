/*
 * Answers the factory's interface queries, creates objects and locks the server. CreateInstance
 * builds an object through the stored creator and runs Initialize. It then trades the creator's
 * reference for the one QueryInterface adds.
 */
#include "platform/com/class_factory.h"

#include <new>

#include "platform/com/module.h"

namespace vl::com {

HRESULT ClassFactory::QueryInterface(const Guid& iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IUnknown::kIid || iid == IClassFactory::kIid) {
    *out = static_cast<IClassFactory*>(this);
    // No AddRef is needed, since the factory's counts are fixed.
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, const Guid& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  TAutoObject* object = nullptr;
  try {
    object = create_();
    object->Initialize();
  } catch (const std::bad_alloc&) {
    // Here the object exists only if Initialize threw, and its single reference is dropped, which
    // deletes it.
    if (object) object->Release();
    return E_OUTOFMEMORY;
  } catch (...) {
    if (object) object->Release();
    return E_UNEXPECTED;
  }
  const HRESULT hr = object->QueryInterface(iid, out);
  // After a successful query the client holds the only reference; if the query failed, this
  // release deletes the object.
  object->Release();
  return hr;
}

HRESULT ClassFactory::LockServer(int32_t lock) {
  if (lock)
    module::Lock();
  else
    module::Unlock();
  return S_OK;
}

}  // namespace vl::com

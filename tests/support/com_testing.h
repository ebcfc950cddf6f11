// Helpers for tests that drive automation objects through IDispatch (header only; for test
// programs that link the component object layer).
#pragma once

#include <string>
#include <vector>

#include "platform/com/interfaces.h"
#include "platform/com/runtime.h"

namespace vltest {

// The outcome of one dispatch call.
struct CallResult {
  vl::com::HRESULT hr = vl::com::E_FAIL;
  vl::com::Variant value;
  vl::com::HRESULT scode = 0;  // of the exception record
  std::u16string source;
  std::u16string description;
  uint32_t argErr = ~0u;
};

// Calls a member by dispid; args in declared order. With excep false the caller passes no
// exception record.
inline CallResult CallId(vl::com::IDispatch* object, vl::com::DISPID id, uint16_t flags,
                         std::vector<vl::com::Variant> args = {}, bool excep = true) {
  using namespace vl::com;
  CallResult r;
  std::vector<VARIANT> raw;
  for (auto it = args.rbegin(); it != args.rend(); ++it) raw.push_back(it->get());
  DISPID named = DISPID_PROPERTYPUT;
  const bool put = flags & DISPATCH_PROPERTYPUT;
  DISPPARAMS params{raw.data(), put ? &named : nullptr, uint32_t(raw.size()), put ? 1u : 0u};
  EXCEPINFO info{};
  r.hr = object->Invoke(id, kNullGuid, 0, flags, &params, r.value.out(), excep ? &info : nullptr, &r.argErr);
  r.scode = info.scode;
  r.source = BstrView(info.source);
  r.description = BstrView(info.description);
  ClearExcepInfo(info);
  return r;
}

// The same by name.
inline CallResult Call(vl::com::IDispatch* object, const std::u16string& name, uint16_t flags,
                       std::vector<vl::com::Variant> args = {}, bool excep = true) {
  using namespace vl::com;
  const char16_t* names[] = {name.c_str()};
  DISPID id = DISPID_UNKNOWN;
  const HRESULT hr = object->GetIDsOfNames(kNullGuid, names, 1, 0, &id);
  if (Failed(hr)) {
    CallResult r;
    r.hr = hr;
    return r;
  }
  return CallId(object, id, flags, std::move(args), excep);
}

inline CallResult Get(vl::com::IDispatch* o, const std::u16string& name, std::vector<vl::com::Variant> args = {}) {
  return Call(o, name, vl::com::DISPATCH_PROPERTYGET, std::move(args));
}
inline CallResult Put(vl::com::IDispatch* o, const std::u16string& name, vl::com::Variant value,
                      std::vector<vl::com::Variant> index = {}) {
  index.push_back(std::move(value));
  return Call(o, name, vl::com::DISPATCH_PROPERTYPUT, std::move(index));
}
inline CallResult Method(vl::com::IDispatch* o, const std::u16string& name, std::vector<vl::com::Variant> args = {}) {
  return Call(o, name, vl::com::DISPATCH_METHOD, std::move(args));
}

// The thread's error object, taken (and so cleared).
struct ErrorObject {
  bool present = false;
  std::u16string source;
  std::u16string description;
  vl::com::Guid iid;
};
inline ErrorObject TakeErrorObject() {
  using namespace vl::com;
  ErrorObject e;
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(info.out()) != S_OK || !info) return e;
  e.present = true;
  Bstr source, description;
  info->GetSource(source.out());
  info->GetDescription(description.out());
  info->GetGUID(&e.iid);
  e.source = source.view();
  e.description = description.view();
  return e;
}

// The value as text (for comparing results of any type).
inline std::u16string Text(const vl::com::Variant& v) {
  std::u16string s;
  if (vl::com::Failed(vl::com::VariantToString(v.get(), s))) return u"<" + std::u16string(u"no text") + u">";
  return s;
}

}  // namespace vltest

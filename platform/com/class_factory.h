// The class factory of one creatable class: every creation request makes a new object, runs its
// Initialize and hands out the interface asked for. LockServer keeps the module in use.
#pragma once

#include "platform/com/auto_object.h"

namespace vl::com {

class ClassFactory final : public IClassFactory {
 public:
  // Makes a new object (one reference, not yet initialised).
  using Creator = TAutoObject* (*)();
  ClassFactory(const Guid& clsid, Creator create) : clsid_(clsid), create_(create) {}

  const Guid& clsid() const { return clsid_; }

  HRESULT QueryInterface(const Guid& iid, void** out) override;
  // The factory lives as long as its module; clients' references do not keep it.
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, const Guid& iid, void** out) override;
  HRESULT LockServer(int32_t lock) override;

 private:
  Guid clsid_;
  Creator create_;
};

}  // namespace vl::com

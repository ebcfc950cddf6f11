// The four entry points of the deliverable and its one class factory.
#include "platform/com/class_factory.h"
#include "platform/com/dispatch.h"
#include "platform/com/module.h"
#include "platform/com/runtime.h"
#include "platform/core/exceptions.h"
#include "platform/core/strings.h"
#include "server/manage.h"
#include "server/registration.h"

#define VL_EXPORT extern "C" __attribute__((visibility("default")))

namespace vl::server {

namespace {

com::TAutoObject* NewManage() { return new TManage; }

// Made once, when the library is loaded: every creation request makes a new object.
com::ClassFactory gManageFactory(Identity().manageClass, NewManage);

// Runs a registration step; a failure leaves an error object saying why.
template <class F>
com::HRESULT Register(com::HRESULT failure, F step) {
  try {
    step();
    return com::S_OK;
  } catch (const Exception& e) {
    return com::ReportFailure(Identity().manageInterface, Identity().progId, failure, e.Message(), nullptr);
  } catch (const std::exception& e) {
    return com::ReportFailure(Identity().manageInterface, Identity().progId, failure, Utf8ToWide(e.what()), nullptr);
  }
}

}  // namespace

}  // namespace vl::server

using namespace vl;

VL_EXPORT com::HRESULT DllGetClassObject(const com::Guid& clsid, const com::Guid& iid, void** out) {
  if (!out) return com::E_POINTER;
  *out = nullptr;
  if (!(clsid == server::gManageFactory.clsid())) return com::CLASS_E_CLASSNOTAVAILABLE;
  return server::gManageFactory.QueryInterface(iid, out);
}

VL_EXPORT com::HRESULT DllCanUnloadNow() { return com::module::CanUnload() ? com::S_OK : com::S_FALSE; }

VL_EXPORT com::HRESULT DllRegisterServer() {
  return server::Register(com::SELFREG_E_CLASS, [] {
    const WideString path = Utf8ToWide(server::OwnLibraryPath());
    com::RegistryFile().Update(
        [&](com::RegistryData& r) { server::WriteRegistration(r, server::Identity(), path); });
  });
}

VL_EXPORT com::HRESULT DllUnregisterServer() {
  return server::Register(com::SELFREG_E_CLASS, [] {
    com::RegistryFile().Update([](com::RegistryData& r) { server::RemoveRegistration(r, server::Identity()); });
  });
}

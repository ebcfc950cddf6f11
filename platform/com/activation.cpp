#include "platform/com/activation.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

#include "platform/com/registry.h"
#include "platform/core/exceptions.h"
#include "platform/core/strings.h"

namespace vl::com {

namespace {

std::mutex gLibrariesMutex;
std::map<std::string, ServerLibrary>& Libraries() {
  static std::map<std::string, ServerLibrary> libraries;
  return libraries;
}

template <class F>
F Entry(void* handle, const char* name) {
  return reinterpret_cast<F>(::dlsym(handle, name));
}

void SetDetail(std::string* detail, std::string text) {
  if (detail) *detail = std::move(text);
}

}  // namespace

HRESULT LoadServerLibrary(const std::string& path, ServerLibrary& library, std::string* detail) {
  std::lock_guard<std::mutex> lock(gLibrariesMutex);
  auto& libraries = Libraries();
  if (auto it = libraries.find(path); it != libraries.end()) {
    library = it->second;
    return S_OK;
  }
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    SetDetail(detail, why ? why : "cannot load " + path);
    return CO_E_DLLNOTFOUND;
  }
  ServerLibrary lib;
  lib.handle = handle;
  lib.getClassObject = Entry<DllGetClassObjectFn>(handle, "DllGetClassObject");
  lib.canUnloadNow = Entry<DllCanUnloadNowFn>(handle, "DllCanUnloadNow");
  lib.registerServer = Entry<DllRegisterServerFn>(handle, "DllRegisterServer");
  lib.unregisterServer = Entry<DllUnregisterServerFn>(handle, "DllUnregisterServer");
  if (!lib.getClassObject || !lib.canUnloadNow || !lib.registerServer || !lib.unregisterServer) {
    ::dlclose(handle);
    SetDetail(detail, path + " is not an in-process server (an entry point is missing)");
    return CO_E_ERRORINDLL;
  }
  libraries[path] = lib;
  library = lib;
  return S_OK;
}

HRESULT ClsidFromProgId(std::u16string_view progId, Guid& clsid, std::string* detail) {
  if (progId.empty() || progId.find(u'\\') != std::u16string_view::npos) return CO_E_CLASSSTRING;
  try {
    const RegistryData reg = RegistryFile().Read();
    const WideString key = WideString(kClassesRoot) + u"\\" + WideString(progId) + u"\\Clsid";
    const auto text = reg.GetValue(key);
    if (!text) return CO_E_CLASSSTRING;
    const auto guid = ParseGuid(std::u16string_view(*text));
    if (!guid) return CO_E_CLASSSTRING;
    clsid = *guid;
    return S_OK;
  } catch (const Exception& e) {
    SetDetail(detail, e.what());
    return REGDB_E_READREGDB;
  }
}

HRESULT GetClassObject(const Guid& clsid, const Guid& iid, void** out, std::string* detail) {
  if (!out) return E_POINTER;
  *out = nullptr;
  std::string path;
  try {
    const RegistryData reg = RegistryFile().Read();
    const WideString key = WideString(kClassesRoot) + u"\\CLSID\\" + GuidToWide(clsid) + u"\\InprocServer32";
    const auto value = reg.GetValue(key);
    if (!value || value->empty()) {
      SetDetail(detail, "class " + GuidToString(clsid) + " is not registered");
      return REGDB_E_CLASSNOTREG;
    }
    path = U8(*value);
  } catch (const Exception& e) {
    SetDetail(detail, e.what());
    return REGDB_E_READREGDB;
  }
  // A relative name would be looked up along the loader's search path instead of naming one file.
  if (path.front() != '/') {
    SetDetail(detail, "the registered library " + path + " is not named by an absolute path");
    return CO_E_DLLNOTFOUND;
  }
  ServerLibrary lib;
  const HRESULT hr = LoadServerLibrary(path, lib, detail);
  if (Failed(hr)) return hr;
  return lib.getClassObject(clsid, iid, out);
}

HRESULT CreateInstance(const Guid& clsid, const Guid& iid, void** out, std::string* detail) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ComPtr<IClassFactory> factory;
  const HRESULT hr = GetClassObject(clsid, IClassFactory::kIid, factory.outVoid(), detail);
  if (Failed(hr)) return hr;
  return factory->CreateInstance(nullptr, iid, out);
}

}  // namespace vl::com
